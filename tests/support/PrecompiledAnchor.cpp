// SPDX-License-Identifier: GPL-3.0-or-later
// The one source of the target whose precompiled header the tests reuse.
namespace ot::test {
int PrecompiledAnchor()
{
    return 0;
}
} // namespace ot::test
