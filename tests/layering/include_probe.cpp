// SPDX-License-Identifier: GPL-3.0-or-later
// Built only by the layering tests: includes the header KADRIX_PROBE_HEADER names, seeing the
// include folders of the one library it is built against.
#include KADRIX_PROBE_HEADER

namespace kadrix::test {
int LayeringProbe()
{
    return 0;
}
} // namespace kadrix::test
