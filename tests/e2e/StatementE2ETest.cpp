// The statement screen and its question as every program shows them: Esc
// from the editor, the statement of the colours, and every answer but yes,
// which ends the program and writes nothing. Built for the Unix programs,
// the Windows programs under Wine and the DOS program in DOSBox, each read
// back its own way (ScreenView.h).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Fixtures.h"
#include "Programs.h"
#include "ScreenView.h"

namespace tintlab::e2e {
namespace {

class StatementE2E : public EachProgram {};

TEST_P(StatementE2E, EveryOtherAnswerWritesNothing) {
    struct Case {
        const char* label;
        const char* text;  // nullptr: the key
        EmulatorKey key;
    };
    const Case cases[] = {
        {"n", "n", EmulatorKey::Escape},       {"Enter", nullptr, EmulatorKey::Enter},
        {"Esc", nullptr, EmulatorKey::Escape}, {"space", " ", EmulatorKey::Escape},
        {"Up", nullptr, EmulatorKey::Up},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::unique_ptr<ScreenView> view = OpenScreenView(GetParam(), {});
        ScreenView& s = *view;
        ASSERT_EQ(s.Failure(), "");
        ASSERT_TRUE(s.WaitForRow(25, StatusLine(1))) << s.Dump();
        s.Press(EmulatorKey::Escape);
        ASSERT_TRUE(s.WaitUntil([&] { return s.RowOf(kQuestion) != 0; })) << s.Dump();
        if (c.text != nullptr) {
            s.Type(c.text);
        } else {
            s.Press(c.key);
        }
        EXPECT_EQ(s.Finish(), "exit 0") << s.Dump();
        s.WaitUntil([&] { return s.RowOf(kBuiltInStatement) != 0; });

        const int heading = s.RowOf(kHeading);
        ASSERT_NE(heading, 0) << s.Dump();
        EXPECT_EQ(s.RowText(heading + 1), kBuiltInStatement);
        EXPECT_EQ(s.RowText(heading + 2), "");
        EXPECT_EQ(s.RowText(heading + 3).rfind(std::string(kQuestion).substr(0, 40), 0), 0u) << s.Dump();
        EXPECT_EQ(s.RowText(heading + 4), s.RowAfterTheEnd()) << "nothing after the answer\n" << s.Dump();
        for (int row = 1; row <= 25; ++row) EXPECT_EQ(s.RowText(row).find("OVERWRITE"), std::string::npos);
        EXPECT_EQ(s.FilesWritten(), std::vector<std::string>{});
        s.ExpectEnded();
    }
}

INSTANTIATE_TEST_SUITE_P(Programs, StatementE2E, ::testing::ValuesIn(kPrograms), ProgramTestName);

}  // namespace
}  // namespace tintlab::e2e
