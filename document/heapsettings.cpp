#include "document/heapsettings.h"

#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

const char* const TUNABLES = "GLIBC_TUNABLES";
const char* const LARGE_PAGES_NAME = "glibc.malloc.hugetlb";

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

std::string HeapSettings::tunablesWithLargePages(const char* current)
{
    const std::string asked = std::string(LARGE_PAGES_NAME) + "=1";
    if (!current || !*current)
        return asked;
    if (std::strstr(current, LARGE_PAGES_NAME))
        return std::string();
    return std::string(current) + ':' + asked;
}

void HeapSettings::restartWithLargePages(char** argv)
{
    const char* current = std::getenv(TUNABLES);
    const std::string told = tunablesWithLargePages(current);
    if (told.empty() || !argv || !largePagesOnlyWhereAsked())
        return;
    const std::string before = current ? current : "";
    if (setenv(TUNABLES, told.c_str(), 1) != 0)
        return;
    execv("/proc/self/exe", argv);
    // Not started again: on as it is, with the settings it had.
    if (current)
        setenv(TUNABLES, before.c_str(), 1);
    else
        unsetenv(TUNABLES);
}
