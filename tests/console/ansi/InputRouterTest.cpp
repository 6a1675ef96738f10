#include "console/ansi/InputRouter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

namespace tintlab {
namespace {

using namespace std::chrono_literals;
using namespace std::string_view_literals;
using Time = InputRouter::Time;

constexpr std::uint8_t kEscKey = 27;

// The router with a clock of the test's own: bytes fed at the time it
// shows, the console's poll played by Pass (nothing comes for a while).
struct Terminal {
    InputRouter router;
    Time now = Time{} + 1h;

    void Send(std::string_view bytes) {
        router.Feed(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), now);
    }
    // Each byte a read of its own, gap apart.
    void SendSlowly(std::string_view bytes, std::chrono::milliseconds gap) {
        for (const char b : bytes) {
            Pass(gap);
            Send(std::string_view(&b, 1));
        }
    }
    // Time passes with no input, as the console's poll wakes for it.
    void Pass(std::chrono::milliseconds time) {
        const Time until = now + time;
        while (true) {
            const int wait = router.WaitFor(now);
            if (wait < 0 || now + std::chrono::milliseconds(wait) > until) break;
            now += std::chrono::milliseconds(wait);
            router.Tick(now);
        }
        now = until;
    }
    std::vector<int> Keys() {
        std::vector<int> keys;
        InputEvent event;
        while (router.Next(false, false, event)) keys.push_back(event.key);
        return keys;
    }
};

// What the console sends as the editor starts where COLORTERM decides the
// colours: the position with the attributes behind it, then the probe.
void AskAsTheEditorStarts(Terminal& t) {
    t.router.QuestionSent(t.now);
    t.router.ExpectPosition();
    t.router.RepeatProbeSent(80, t.now);
}

TEST(InputRouter, ALoneEscIsTheEscKeyOnceTheKeyWaitIsOver) {
    struct Case {
        int keyWait;  // ESCDELAY
        std::chrono::milliseconds gap;
        std::vector<int> keys;
    };
    const Case cases[] = {
        {50, 40ms, {0, 72}},              // ESC [ A: Up
        {50, 60ms, {kEscKey, '[', 'A'}},  // three keys
        {300, 250ms, {0, 72}},
        {300, 350ms, {kEscKey, '[', 'A'}},
        {0, 1ms, {kEscKey, '[', 'A'}},
    };
    for (const Case& c : cases) {
        Terminal t;
        t.router.SetKeyWait(c.keyWait);
        t.Send("\x1b");
        t.Pass(c.gap);
        t.Send("[A");
        t.Pass(1000ms);
        EXPECT_EQ(t.Keys(), c.keys) << c.keyWait << " " << c.gap.count();
    }
    // The wait is the key wait exactly, from the Esc.
    Terminal t;
    t.router.SetKeyWait(200);
    t.Send("\x1b");
    EXPECT_EQ(t.router.WaitFor(t.now), 200);
    t.Pass(199ms);
    EXPECT_EQ(t.Keys(), std::vector<int>{});
    t.Pass(1ms);
    EXPECT_EQ(t.Keys(), std::vector<int>{kEscKey});
}

TEST(InputRouter, WhileAnswersAreAwaitedAnEscIsHeldButStaysTheEscKey) {
    struct Case {
        const char* name;
        std::chrono::milliseconds gap;  // between the Esc and the key
        std::vector<int> keys;
    };
    const Case cases[] = {
        {"a key long after", 300ms, {kEscKey, 'x'}},
        {"Alt-x: within the key wait", 10ms, {}},
        {"nothing until the late wait ends", 5000ms, {kEscKey, 'x'}},
    };
    for (const Case& c : cases) {
        Terminal t;
        t.router.QuestionSent(t.now);
        t.Send("\x1b");
        EXPECT_EQ(t.Keys(), std::vector<int>{}) << c.name << ": it may begin an answer";
        t.Pass(c.gap);
        t.Send("x");
        t.Pass(100ms);
        EXPECT_EQ(t.Keys(), c.keys) << c.name;
    }
}

// While answers are awaited, a key begun that is no answer is decided
// after the key wait, not after the answers' wait.
TEST(InputRouter, WhileAnswersAreAwaitedAKeyBegunWaitsOnlyTheKeyWait) {
    Terminal t;
    t.router.SetKeyWait(50);
    t.router.QuestionSent(t.now);
    t.Send("\x1bO");
    EXPECT_EQ(t.router.WaitFor(t.now), 50);
}

// However a slow link splits them, within the late wait: the colour
// question's answers in two reads 100 ms apart, split after any byte, and
// the repeat probe's report a byte at a time, 100 ms apart.
TEST(InputRouter, AnswersSplitAtEveryByteAreNoKeys) {
    const std::string_view colours =
        "\x1bP1$r0;38:2::1:2:3m\x1b\\\x1bP>|xterm(379)\x1b\\\x1b[>41;379;0c\x1b[?64;1c";
    for (std::size_t at = 1; at < colours.size(); ++at) {
        Terminal t;
        t.router.QuestionSent(t.now);
        t.Send(colours.substr(0, at));
        t.Pass(100ms);
        t.Send(colours.substr(at));
        EXPECT_FALSE(t.router.AnswersPending()) << at;
        EXPECT_EQ(t.router.Answers().Answer(), ColourAnswer::DirectColour) << at;
        EXPECT_STREQ(t.router.Answers().Answers().version, "xterm(379)") << at;
        t.Pass(100ms);
        EXPECT_EQ(t.Keys(), std::vector<int>{}) << at;
    }
    for (const std::chrono::milliseconds gap : {0ms, 60ms, 100ms}) {
        Terminal s;
        AskAsTheEditorStarts(s);
        s.SendSlowly("\x1b[3;1R\x1b[?62;22c", gap / 10);
        s.SendSlowly("\x1b[1;80R", gap);
        bool repeats = false;
        EXPECT_TRUE(s.router.TakeRepeatAnswer(repeats)) << gap.count();
        EXPECT_TRUE(repeats);
        EXPECT_EQ(s.router.Answers().Answers().row, 3);
        s.Pass(2000ms);
        EXPECT_EQ(s.Keys(), std::vector<int>{}) << gap.count();
    }
}

// The repeat probe's answer in two reads, split after any byte and the rest
// 100 ms later: no part of it becomes a key, however long after the
// position and the attributes it comes.
TEST(InputRouter, TheRepeatAnswerSplitAnywhereIsHeldAcrossReads) {
    const std::string_view report = "\x1b[1;80R";
    for (std::size_t at = 1; at < report.size(); ++at) {
        for (const bool afterTheAttributes : {false, true}) {
            Terminal t;
            AskAsTheEditorStarts(t);
            t.Send("\x1b[3;1R\x1b[?62;22c");
            // The attributes came: the colour answers are over, the probe's is not.
            EXPECT_FALSE(t.router.AnswersPending());
            if (afterTheAttributes) t.Pass(500ms);
            t.Send(report.substr(0, at));
            t.Pass(100ms);
            t.Send(report.substr(at));
            bool repeats = false;
            EXPECT_TRUE(t.router.TakeRepeatAnswer(repeats)) << at;
            EXPECT_TRUE(repeats) << at;
            t.Send("q");
            t.Pass(100ms);
            EXPECT_EQ(t.Keys(), std::vector<int>{'q'}) << "split after " << at;
        }
    }
    // After the late wait a report still counts, but only whole: the start
    // of one is keys at once.
    Terminal t;
    AskAsTheEditorStarts(t);
    t.Send("\x1b[3;1R\x1b[?62c");
    t.Pass(2000ms);
    t.Send("\x1b");
    t.Pass(100ms);
    EXPECT_EQ(t.Keys(), std::vector<int>{kEscKey});
    t.Send("\x1b[1;79R");
    bool repeats = true;
    EXPECT_TRUE(t.router.TakeRepeatAnswer(repeats));
    EXPECT_FALSE(repeats);
}

TEST(InputRouter, KeysInTheSameReadAsAnAnswerAreKept) {
    Terminal t;
    AskAsTheEditorStarts(t);
    t.Send("a\x1b[3;1Rb\x1b[?62cc\x1b[1;80R\x1b[Bd");
    EXPECT_EQ(t.Keys(), (std::vector<int>{'a', 'b', 'c', 0, 80, 'd'}));
    bool repeats = false;
    EXPECT_TRUE(t.router.TakeRepeatAnswer(repeats));
    // A key of the report's form, Shift-F3, is not the probe's report.
    Terminal k;
    AskAsTheEditorStarts(k);
    k.Send("\x1b[3;1R\x1b[?62c\x1b[1;2R");
    EXPECT_FALSE(k.router.TakeRepeatAnswer(repeats));
    EXPECT_TRUE(k.router.RepeatAwaited());
}

TEST(InputRouter, LateAnswersAreTakenUntilTheLateWaitEnds) {
    const std::string answer = "\x1bP1$r0;38:2::1:2:3m\x1b\\\x1b[?64c";
    Terminal t;
    t.router.QuestionSent(t.now);
    t.Pass(std::chrono::milliseconds(kColourAnswerWait + kLateAnswerWait - 10));
    EXPECT_TRUE(t.router.AnswersPending());
    t.Send(answer);
    EXPECT_FALSE(t.router.AnswersPending());
    EXPECT_EQ(t.router.Answers().Answer(), ColourAnswer::DirectColour);
    EXPECT_EQ(t.Keys(), std::vector<int>{});

    // Past it the wait is over (Tick says so once) and the answer is the
    // decoder's, which swallows it.
    Terminal late;
    late.router.QuestionSent(late.now);
    late.Pass(std::chrono::milliseconds(kColourAnswerWait + kLateAnswerWait - 1));
    EXPECT_FALSE(late.router.Tick(late.now));
    late.now += 1ms;
    EXPECT_TRUE(late.router.Tick(late.now));
    EXPECT_FALSE(late.router.AnswersPending());
    late.Send(answer);
    EXPECT_EQ(late.router.Answers().Answer(), ColourAnswer::None);
    late.Pass(100ms);
    EXPECT_EQ(late.Keys(), std::vector<int>{});
}

// Eterm answers the position but never the attributes: asked again at the
// end, the position alone is asked, and its answer ends the wait.
TEST(InputRouter, AfterAttributesThatNeverCameThePositionAloneEndsTheWait) {
    Terminal t;
    t.router.QuestionSent(t.now);
    t.router.ExpectPosition();
    t.Send("\x1b[5;1R");
    t.Pass(2000ms);
    EXPECT_FALSE(t.router.AnswersPending());
    EXPECT_FALSE(t.router.AttributesAnswered());
    t.router.PositionAloneSent(t.now);
    EXPECT_TRUE(t.router.AnswersPending());
    t.SendSlowly("\x1b[2;1R", 20ms);
    EXPECT_FALSE(t.router.AnswersPending());
    EXPECT_EQ(t.router.Answers().Answers().row, 2);
    EXPECT_EQ(t.Keys(), std::vector<int>{});

    Terminal answers;
    answers.router.QuestionSent(answers.now);
    answers.Send("\x1b[?62c");
    EXPECT_TRUE(answers.router.AttributesAnswered());
    // And it stays known when the next question begins.
    answers.router.QuestionSent(answers.now);
    EXPECT_TRUE(answers.router.AttributesAnswered());
}

TEST(InputRouter, MouseReportsOfBothFormsAreEventsWhereWanted) {
    Terminal t;
    t.router.DeliverMouse(true);
    // X10: a press at column 3, row 4; a release; the wheel down at 80, 25.
    t.Send(
        "a\x1b[M #$\x1b[M##$\x1b[Ma"
        "p9\x1b[<0;5;6Mb");
    std::vector<InputEvent> events;
    InputEvent event;
    while (t.router.Next(true, false, event)) events.push_back(event);
    const std::vector<InputEvent> expected = {
        {InputKind::Key, 'a'},       {InputKind::Press, 0, 3, 4}, {InputKind::WheelDown, 0, 80, 25},
        {InputKind::Press, 0, 5, 6}, {InputKind::Key, 'b'},
    };
    EXPECT_EQ(events, expected);
    // Dropped for the reads of keys and while the size notice shows.
    t.Send("\x1b[M #$c");
    ASSERT_TRUE(t.router.Next(true, true, event));
    EXPECT_EQ(event, (InputEvent{InputKind::Key, 'c'}));
    t.Send("\x1b[M #$d");
    EXPECT_EQ(t.Keys(), std::vector<int>{'d'});
}

}  // namespace
}  // namespace tintlab
