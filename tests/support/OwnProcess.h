// Tests of state that the process keeps for its life: a value read once, a module that stays loaded until exit.
#pragma once

namespace test {

/// Gives the calling test a process of its own when it shares this one with other tests: runs this program again
/// for that test alone, with a root folder of its own, and returns true; the caller then returns at once. The test
/// fails here when it fails there, runs nothing there or does not end, and is skipped here when it is skipped
/// there. Returns false where the test is to run here: when it is the only test that this process runs (as under
/// CTest, and in the process started for it).
///
///     TEST(Suite, Name)
///     {
///         if (test::HandedToAProcessOfItsOwn())
///             return;
///         ...
///     }
[[nodiscard]] bool HandedToAProcessOfItsOwn();

} // namespace test
