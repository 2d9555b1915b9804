/*
 * Checks reading the program's own environment, singly and as a snapshot, and then the editing of
 * a plain list of NAME=value entries. The editing touches only the list and not the environment of
 * the program.
 */
#include "environment.h"

#include "test_files.h"

#include <gtest/gtest.h>

namespace {

using bkw::EnvironmentList;

TEST(Environment, SnapshotAndLookupSeeThisProgramsVariables) {
    bkwtest::ScopedVariable set("ENVIRONMENT_TEST_SET", "a=b c");
    bkwtest::ScopedVariable empty("ENVIRONMENT_TEST_EMPTY", "");
    bkwtest::ScopedVariable unset("ENVIRONMENT_TEST_UNSET", std::nullopt);
    EXPECT_EQ(bkw::environmentValue("ENVIRONMENT_TEST_SET"), "a=b c");
    // A variable set to nothing gives an empty string, one that is not set gives no value; callers
    // can tell the two apart.
    EXPECT_EQ(bkw::environmentValue("ENVIRONMENT_TEST_EMPTY"), "");
    EXPECT_EQ(bkw::environmentValue("ENVIRONMENT_TEST_UNSET"), std::nullopt);
    EXPECT_EQ(bkw::environmentValue(""), std::nullopt);
    const EnvironmentList now = bkw::currentEnvironment();
    EXPECT_EQ(bkw::environmentEntryValue(now, "ENVIRONMENT_TEST_SET"), "a=b c");
    EXPECT_EQ(bkw::environmentEntryValue(now, "ENVIRONMENT_TEST_EMPTY"), "");
    EXPECT_EQ(bkw::environmentEntryValue(now, "ENVIRONMENT_TEST_UNSET"), std::nullopt);
}

TEST(Environment, EntriesAreReplacedInPlaceAppendedAndRemoved) {
    // Setting A changes the first A entry in place and drops the duplicate. AB has to stay, as
    // names are compared whole, and "B" without an equals sign does not count as an entry: removal
    // and lookup both pass it by.
    EnvironmentList list = {"A=1", "AB=2", "B", "A=duplicate", "C=3"};
    EXPECT_TRUE(bkw::setEnvironmentEntry(list, "A", "new"));
    EXPECT_TRUE(bkw::setEnvironmentEntry(list, "D", "x=y"));
    EXPECT_TRUE(bkw::setEnvironmentEntry(list, "E", ""));
    EXPECT_EQ(list, (EnvironmentList{"A=new", "AB=2", "B", "C=3", "D=x=y", "E="}));
    bkw::removeEnvironmentEntry(list, "A");
    bkw::removeEnvironmentEntry(list, "B");
    bkw::removeEnvironmentEntry(list, "absent");
    EXPECT_EQ(list, (EnvironmentList{"AB=2", "B", "C=3", "D=x=y", "E="}));
    EXPECT_EQ(bkw::environmentEntryValue(list, "AB"), "2");
    EXPECT_EQ(bkw::environmentEntryValue(list, "B"), std::nullopt);
    // The length is given because a view made from the bare literal would end at the zero byte.
    for (std::string_view bad : {std::string_view(""), std::string_view("X=Y"), std::string_view("X\0Y", 3)}) {
        EXPECT_FALSE(bkw::setEnvironmentEntry(list, bad, "v"));
    }
    EXPECT_FALSE(bkw::setEnvironmentEntry(list, "F", std::string_view("a\0b", 3)));
    EXPECT_EQ(list.size(), 5u);
}

} // namespace
