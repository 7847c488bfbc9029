/*
 * Forwards Ipopt's journal text to the host console, formatting printf-style messages into a
 * buffer first because sciprint takes no va_list.
 */
#include "console_journal.hpp"

#include <cstdio>
#include <vector>

#include "host_api.h"

namespace nlgate {

// The host splits long text into pieces its console accepts.
void ConsoleJournal::PrintImpl(Ipopt::EJournalCategory, Ipopt::EJournalLevel, const char* text) {
    sciprint("%s", text);
}

void ConsoleJournal::PrintfImpl(Ipopt::EJournalCategory, Ipopt::EJournalLevel, const char* format,
                                va_list args) {
    char small[512];
    va_list again;
    // The first vsnprintf consumes args, so the second pass over a long message needs its own
    // copy.
    va_copy(again, args);
    const int needed = std::vsnprintf(small, sizeof small, format, args);
    if (needed < 0) {
        va_end(again);
        return;
    }
    // needed excludes the terminating null: 511 characters fit in small, 512 take the heap buffer.
    if (static_cast<std::size_t>(needed) < sizeof small) {
        sciprint("%s", small);
    } else {
        std::vector<char> large(static_cast<std::size_t>(needed) + 1);
        std::vsnprintf(large.data(), large.size(), format, again);
        sciprint("%s", large.data());
    }
    va_end(again);
}

}  // namespace nlgate
