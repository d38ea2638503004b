/*
 * Tests the mail path end to end against a fake composer program found on PATH. MailSession::Load
 * searches PATH, SendMail hands it the subject, body and attachments, and Unload forgets it again.
 * SendMailWithAttachments wraps that cycle and shows the caller's message id when something fails.
 * The fake records each call's arguments and attachment bytes, and ScriptedPrompt and
 * ScriptedInteraction capture what would have been shown to the user.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/MailSession.h"
#include "platform/MessageBox.h"
#include "platform/Paths.h"
#include "res/Strings.h"
#include "tests/support/FakeMailProgram.h"
#include "tests/support/ScriptedInteraction.h"
#include "tests/support/TestSupport.h"

namespace kx {
namespace {

using test::EnvGuard;
using test::FakeMailProgram;
using test::OptionValue;
using test::OptionValues;
using test::ReadFileOrEmpty;
using test::ScriptedInteraction;
using test::ScriptedPrompt;
using test::TempDir;
using test::WriteFileOrFail;

// Load's result tells three cases apart: no composer on PATH at all, only one that cannot be run,
// and a usable one.
TEST(MailSessionTest, LoadFindsTheComposerOnThePath) {
    TempDir empty;
    TempDir unusable;
    // The script exists but loses its execute bits through the chmod below, so it counts as
    // present but unusable.
    WriteFileOrFail(unusable.File("xdg-email"), "#!/bin/sh\nexit 0\n");
    ::chmod(unusable.File("xdg-email").c_str(), 0644);
    FakeMailProgram fake;  // first on PATH from here on

    struct Case {
        std::string path;
        int expected;
    };
    // Each case replaces PATH, so the fake's bin folder only counts where a case names it.
    const std::vector<Case> cases = {
        {empty.Path(), kMailNoProgram},
        {unusable.Path() + ":" + empty.Path(), kMailProgramUnusable},
        // A usable one later on the path wins over an unusable one before it.
        {unusable.Path() + ":" + fake.BinFolder(), kMailLoaded},
    };
    // Every case ends with Unload returning 0 and Loaded false, so one case's loaded state cannot
    // leak into the next.
    for (const Case& c : cases) {
        EnvGuard path("PATH", c.path);
        EXPECT_EQ(MailSession::Load(), c.expected) << c.path;
        EXPECT_EQ(MailSession::Loaded(), c.expected == kMailLoaded);
        EXPECT_EQ(MailSession::Unload(), 0);
        EXPECT_FALSE(MailSession::Loaded());
    }
    // PATH is back to its value from the fake's setup here, so Load finds the fake.
    ASSERT_EQ(MailSession::Load(), kMailLoaded);
    EXPECT_EQ(MailSession::ProgramPath(), fake.ProgramPath());
    MailSession::Unload();
    // After Unload the program path is empty, so nothing cached from the last Load survives.
    EXPECT_EQ(MailSession::ProgramPath(), "");
}

TEST(MailSessionTest, MessageLayoutAndNamedAttachmentsInFreshFolders) {
    TempDir tmp;
    // TMPDIR points into a throwaway folder so the renamed attachment copies can be found and
    // checked below.
    EnvGuard tmpdir("TMPDIR", tmp.Path());
    FakeMailProgram fake;
    TempDir files;
    WriteFileOrFail(files.File("Temp.qbc"), "codes-bytes");
    WriteFileOrFail(files.File("Game 1.qbs"), "save-bytes");

    MailMessage message;
    message.subject = "Caf\xe9 codes";
    message.body = "line one\nline two";
    // The first attachment's stored name differs from the name it should carry, while the second
    // already carries its own name.
    message.attachments = {{files.File("Temp.qbc"), "Codes.qbc"},
                           {files.File("Game 1.qbs"), files.File("Game 1.qbs")}};
    ASSERT_EQ(MailSession::Load(), kMailLoaded);
    EXPECT_EQ(MailSession::SendMail(message), 0);
    // Two sends of the same message show that the second one gets fresh copies rather than reusing
    // the first one's.
    EXPECT_EQ(MailSession::SendMail(message), 0);
    MailSession::Unload();

    const std::vector<test::MailCall> calls = fake.Calls();
    ASSERT_EQ(calls.size(), 2u);
    const std::vector<std::string>& args = calls[0].arguments;
    // The arguments open with --utf8, and the subject check below expects the non-ASCII byte to
    // come out re-encoded.
    EXPECT_EQ(args.front(), "--utf8");
    EXPECT_EQ(OptionValue(args, "--subject"), "Caf\xc3\xa9 codes");
    EXPECT_EQ(OptionValue(args, "--body"), "line one\nline two");
    const std::vector<std::string> attached = OptionValues(args, "--attach");
    ASSERT_EQ(attached.size(), 2u);
    EXPECT_EQ(FileNameOf(attached[0]), "Codes.qbc");
    // A renamed attachment is copied under TMPDIR into a folder whose name starts with
    // kobaltrix-mail-, and the copy bears the wanted file name.
    EXPECT_EQ(attached[0].rfind(tmp.Path() + "kobaltrix-mail-", 0), 0u) << attached[0];
    EXPECT_EQ(attached[1], files.File("Game 1.qbs"));  // already carries its name
    // The fake records what each attached file held when it ran, so both contents are checked in
    // order.
    EXPECT_EQ(calls[0].attachmentBytes, (std::vector<std::string>{"codes-bytes", "save-bytes"}));

    // Each message gets a folder of its own; the composer may still be reading the first.
    const std::string second = OptionValues(calls[1].arguments, "--attach")[0];
    // The first copy must still hold its bytes after the second send, because a composer may read
    // it late.
    EXPECT_NE(second, attached[0]);
    EXPECT_EQ(ReadFileOrEmpty(attached[0]), "codes-bytes");
    EXPECT_EQ(ReadFileOrEmpty(second), "codes-bytes");
}

TEST(MailSessionTest, FailuresShowTheCallersMessage) {
    ScriptedPrompt prompt;
    FakeMailProgram fake;
    MailMessage message{"s", "b", {}};

    // A successful send returns true and shows nothing.
    EXPECT_TRUE(SendMailWithAttachments(message, 266, MB_OK));
    EXPECT_EQ(prompt.Count(), 0u);

    // A nonzero exit from the composer makes the call return false and show the caller's message
    // id with the caller's box type.
    fake.SetExitCode(3);  // the user closed the composer, or it failed
    EXPECT_FALSE(SendMailWithAttachments(message, 266, MB_OK));
    ASSERT_EQ(prompt.Count(), 1u);
    EXPECT_EQ(prompt.Shown()[0].text, LoadString(266));
    EXPECT_EQ(prompt.Shown()[0].type, static_cast<unsigned>(MB_OK));
    // A failed send leaves the session unloaded.
    EXPECT_FALSE(MailSession::Loaded());

    // A missing attachment stops the send before the composer runs.
    fake.SetExitCode(0);
    prompt.Clear();
    message.attachments = {{"/nonexistent/Temp.qbc", "Codes.qbc"}};
    EXPECT_FALSE(SendMailWithAttachments(message, 274, MB_ICONEXCLAMATION));
    EXPECT_TRUE(prompt.SawId(274));
    EXPECT_EQ(prompt.Shown()[0].type, static_cast<unsigned>(MB_ICONEXCLAMATION));
    // The call count is still 2, so the composer never ran for the missing attachment.
    EXPECT_EQ(fake.Calls().size(), 2u);

    // No composer at all.
    TempDir empty;
    // An empty PATH folder means no composer can be found, and the same message id is shown.
    EnvGuard path("PATH", empty.Path());
    prompt.Clear();
    EXPECT_FALSE(SendMailWithAttachments(MailMessage{}, 274, MB_ICONEXCLAMATION));
    EXPECT_TRUE(prompt.SawId(274));
    EXPECT_EQ(fake.Calls().size(), 2u);
}

// A composer that stays open does not hold the caller up: after a moment the wait goes to a
// thread of its own, and the failure the program ends with is still shown.
TEST(MailSessionTest, AComposerThatStaysOpenIsWaitedForElsewhereAndItsFailureStillShown) {
    TempDir bin;
    // The script outlives the caller's short wait and then fails, so the failure can only be
    // reported from the waiting thread.
    WriteFileOrFail(bin.File("xdg-email"), "#!/bin/sh\nsleep 5\nexit 1\n");
    ::chmod(bin.File("xdg-email").c_str(), 0755);
    EnvGuard path("PATH", bin.Path() + ":/usr/bin:/bin");
    ScriptedInteraction interaction;
    ScriptedPrompt prompt;
    MailMessage message;
    message.subject = "Saves";
    // The call returns true while the composer still runs, and nothing is shown yet.
    EXPECT_TRUE(SendMailWithAttachments(message, 274, MB_ICONEXCLAMATION));
    EXPECT_EQ(prompt.Count(), 0u);  // the program has not ended yet
    // This polls for up to 600 times 50 ms, that is 30 seconds, for the script's exit after its 5
    // second sleep.
    for (int i = 0; i < 600 && prompt.Count() == 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_EQ(prompt.Count(), 1u);
    EXPECT_EQ(prompt.Shown()[0].text, LoadString(274));
    EXPECT_EQ(prompt.Shown()[0].type, static_cast<unsigned>(MB_ICONEXCLAMATION));
}

TEST(MailSessionTest, SendMenuReturnsTheChosenCommand) {
    ScriptedInteraction interaction;
    // Popup answers are item indexes: 0 gives email, 1 gives file, and -1 (menu dismissed) gives
    // command 0.
    const std::vector<std::pair<int, int>> cases = {{0, kSendByEmail}, {1, kSendToFile}, {-1, 0}};
    for (const auto& [answer, command] : cases) {
        interaction.AnswerPopupMenu(answer);
        EXPECT_EQ(ShowSendMenu(), command);
    }
    ASSERT_EQ(interaction.Menus().size(), 3u);
    EXPECT_EQ(interaction.Menus()[0], (std::vector<std::string>{"Email", "File"}));
}

}  // namespace
}  // namespace kx
