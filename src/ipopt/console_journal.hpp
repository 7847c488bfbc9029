// Ipopt's output, carried to the Scilab console: a journal that writes through
// the host's sciprint. Named "console", so that Ipopt's print_level option
// applies to it as to Ipopt's own standard-output journal, which nl_solve
// never creates.
#ifndef NLGATE_IPOPT_CONSOLE_JOURNAL_HPP
#define NLGATE_IPOPT_CONSOLE_JOURNAL_HPP

#include <cstdarg>

#include "IpJournalist.hpp"

namespace nlgate {

class ConsoleJournal : public Ipopt::Journal {
public:
    explicit ConsoleJournal(Ipopt::EJournalLevel level) : Ipopt::Journal("console", level) {}

protected:
    void PrintImpl(Ipopt::EJournalCategory, Ipopt::EJournalLevel, const char* text) override;
    void PrintfImpl(Ipopt::EJournalCategory, Ipopt::EJournalLevel, const char* format,
                    va_list args) override;
    void FlushBufferImpl() override {}
};

}  // namespace nlgate

#endif
