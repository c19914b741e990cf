#include "document/heapsettings.h"

#include <malloc.h>
#include <sched.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

const char* const TUNABLES = "GLIBC_TUNABLES";
const char* const LARGE_PAGES_NAME = "glibc.malloc.hugetlb";
const char* const HEAPS_NAME = "glibc.malloc.arena_max";

// Whether the kernel gives huge pages to the memory a process marks for them, and only to it.
bool largePagesOnlyWhereAsked()
{
    FILE* modes = std::fopen("/sys/kernel/mm/transparent_hugepage/enabled", "re");
    if (!modes)
        return false;
    char text[128] = {};
    const std::size_t length = std::fread(text, 1, sizeof(text) - 1, modes);
    std::fclose(modes);
    text[length] = '\0';
    return std::strstr(text, "[madvise]") != nullptr;
}

}

void HeapSettings::apply()
{
    mallopt(M_MMAP_THRESHOLD, int(MMAP_THRESHOLD));
    mallopt(M_TRIM_THRESHOLD, int(TRIM_THRESHOLD));
    mallopt(M_TOP_PAD, int(TOP_PAD));
}

void HeapSettings::giveBackFreed()
{
    malloc_trim(0);
}

std::string HeapSettings::tunablesWithLargePages(const char* current, int cores)
{
    if (current && std::strstr(current, LARGE_PAGES_NAME))
        return std::string();
    std::string told = current ? current : "";
    if (!told.empty())
        told += ':';
    told += std::string(LARGE_PAGES_NAME) + "=1";
    // With huge pages every heap holds 2 MB at least: threads that allocate little share theirs.
    if (!std::strstr(told.c_str(), HEAPS_NAME))
        told += ':' + std::string(HEAPS_NAME) + '=' + std::to_string(cores < 2 ? 2 : cores);
    return told;
}

void HeapSettings::restartWithLargePages(char** argv)
{
    const char* current = std::getenv(TUNABLES);
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    const int cores = sched_getaffinity(0, sizeof(allowed), &allowed) == 0 ? CPU_COUNT(&allowed) : 2;
    const std::string told = tunablesWithLargePages(current, cores);
    if (told.empty() || !argv || !largePagesOnlyWhereAsked())
        return;
    // Started again by its own file's name, not the kernel's link to it: the process keeps its
    // name for the system's tools.
    char self[4096];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof(self) - 1);
    if (length <= 0 || length >= ssize_t(sizeof(self) - 1))
        return;
    self[length] = '\0';
    const std::string before = current ? current : "";
    if (setenv(TUNABLES, told.c_str(), 1) != 0)
        return;
    execv(self, argv);
    // Not started again: on as it is, with the settings it had.
    if (current)
        setenv(TUNABLES, before.c_str(), 1);
    else
        unsetenv(TUNABLES);
}
