// Numbers as DOS shows them: a comma every three digits ("1,234,567"), in
// every count the programs show.
#pragma once

#include <string>

namespace host {

std::string WithThousands(long long number);

// A count with the noun that fits, thousands separated: "1 file",
// "20,632 files".
std::string Counted(unsigned long long count, const char* one, const char* many);

}  // namespace host
