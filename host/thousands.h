// Numbers as DOS shows them: a comma every three digits ("1,234,567").
#pragma once

#include <string>

namespace host {

std::string WithThousands(long long number);

}  // namespace host
