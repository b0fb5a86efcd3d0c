#include "foundation/SystemLibrary.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <math.h>

#include <atomic>
#include <thread>
#include <vector>

namespace penwick {
namespace {

// Two functions of the C library's maths, which every system has, as a table.
#define TEST_MATH_FUNCTIONS(F) F(sqrtf) F(cbrtf)

struct MathApi {
    TEST_MATH_FUNCTIONS(PENWICK_SYSTEM_FUNCTION)
};

TEST(SystemLibraryTest, ATableOfAPresentLibraryCallsItsFunctions) {
    SystemLibrary lib("libm.so.6");
    MathApi api;
    ASSERT_TRUE(PENWICK_FILL_SYSTEM_TABLE(api, lib, TEST_MATH_FUNCTIONS));
    EXPECT_FLOAT_EQ(api.sqrtf(9.0f), 3.0f);
    EXPECT_FLOAT_EQ(api.cbrtf(27.0f), 3.0f);
}

TEST(SystemLibraryTest, WhatIsMissingLeavesTheTableIncompleteWithoutEndingTheProgram) {
    SystemLibrary absent("libpenwick-nowhere.so.9");
    EXPECT_FALSE(absent.open());
    EXPECT_EQ(absent.symbol("sqrtf"), nullptr);
    EXPECT_FALSE(absent.complete());

    SystemLibrary present("libm.so.6");
    EXPECT_NE(present.symbol("sqrtf"), nullptr);
    EXPECT_TRUE(present.complete());
    EXPECT_EQ(present.symbol("penwick_no_such_function"), nullptr);
    EXPECT_FALSE(present.complete()) << "one missing name makes the whole table unusable";
}

} // namespace
} // namespace penwick

// The program's own definition, which a library bound as the program's libraries are calls
// instead of its own.
extern "C" int penwick_binding_probe_value() {
    return 2;
}

namespace penwick {
namespace {

TEST(SystemLibraryTest, ALibraryBoundOwnFirstCallsItsOwnFunctionsTheOtherThePrograms) {
    using Probe = int (*)();
    SystemLibrary program(PENWICK_BINDING_PROBE_PROGRAM);
    SystemLibrary own(PENWICK_BINDING_PROBE_OWN, SystemLibrary::Binding::ownFirst);
    const auto programProbe = reinterpret_cast<Probe>(program.symbol("penwick_binding_probe"));
    const auto ownProbe = reinterpret_cast<Probe>(own.symbol("penwick_binding_probe"));
    ASSERT_TRUE(programProbe && ownProbe);
    EXPECT_EQ(programProbe(), 2) << "the program's definition comes first (AT-SPI's set-up)";
#if defined(__SANITIZE_ADDRESS__)
    EXPECT_EQ(ownProbe(), 2) << "the sanitizers' builds bind every library as the program's";
#else
    EXPECT_EQ(ownProbe(), 1);
#endif
}

TEST(SystemLibraryTest, ThreadsAskingAtOnceShareOneOpening) {
    SystemLibrary lib("libm.so.6");
    std::atomic<int> found{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&] {
            if (lib.symbol("sqrtf") == ::dlsym(RTLD_DEFAULT, "sqrtf"))
                found.fetch_add(1);
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(found.load(), 8);
}

TEST(SystemLibraryDeathTest, ARequiredLibraryThatIsMissingEndsTheProgramNamingIt) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const MathApi* none = nullptr;
    EXPECT_EXIT((void)requiredSystemTable(none, "libgone.so.1"), ::testing::ExitedWithCode(127),
                "libgone.so.1 is missing.*\nReinstall Penwick");
}

} // namespace
} // namespace penwick
