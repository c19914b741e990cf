#ifndef HEAPSETTINGS_H
#define HEAPSETTINGS_H

#include <cstddef>
#include <string>

// The C library's heap, set for a program that builds large projects on worker threads.
// A worker's heap otherwise grows a page at a time, each page a system call that changes
// the process's mappings: about 50,000 of them for a large project's read.
class HeapSettings
{
public:
    // Room a heap takes at once when it grows: a worker's heap is writable whole from
    // its start. The same room stays when freed memory goes back to the system.
    static constexpr std::size_t TOP_PAD = std::size_t(64) << 20;
    // Blocks up to this size come from the heaps and are used again once freed; larger
    // ones are mapped on their own. Once the room is set, the library no longer raises
    // these two limits by itself as large blocks are freed, so they are set here to the
    // values it would raise them to.
    static constexpr std::size_t MMAP_THRESHOLD = std::size_t(32) << 20;
    static constexpr std::size_t TRIM_THRESHOLD = 2 * MMAP_THRESHOLD;

    // For the whole process, before its other threads start.
    static void apply();

    // Where the kernel gives huge pages only to memory marked for them, the C library marks
    // its heaps only when told so as the process starts: the process starts itself again,
    // once, so told. A large project's read and its views then take a page fault for every
    // 2 MB they fill instead of one for every 4 KB. Call first thing in main; returns only
    // when the process goes on as it is.
    static void restartWithLargePages(char** argv);
    // The C library's settings with huge pages asked for added to current (which may be
    // null), and as many heaps as the process has cores unless current sets how many; empty
    // where current says already whether to use huge pages.
    static std::string tunablesWithLargePages(const char* current, int cores);

    // Gives the memory freed so far in every heap back to the system: after a job whose
    // passing blocks would otherwise stay in the room the heaps keep.
    static void giveBackFreed();
};

#endif
