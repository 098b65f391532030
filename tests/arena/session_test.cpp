// The session both commands share: the order of its events (the listeners' protocol), a listener
// that asks for paint, listeners removed, and what its look takes from a frame (targets, a
// drawable's error as a problem, the console said before it began).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "arena/picture/renderer.h"
#include "arena/session/session.h"
#include "arena/session/session_arena.h"
#include "arena/world/world.h"

namespace {

using arena::SessionEvent;

const char* Name(SessionEvent e) {
    switch (e) {
        case SessionEvent::FrameBegin: return "FrameBegin";
        case SessionEvent::FrameRan: return "FrameRan";
        case SessionEvent::Seen: return "Seen";
        case SessionEvent::FrameLooked: return "FrameLooked";
        case SessionEvent::ActionBegin: return "ActionBegin";
        case SessionEvent::ActionEnd: return "ActionEnd";
        case SessionEvent::InputEnd: return "InputEnd";
        case SessionEvent::FrameEnd: return "FrameEnd";
        case SessionEvent::Check: return "Check";
    }
    return "?";
}

constexpr SessionEvent kEvery[] = {SessionEvent::FrameBegin,  SessionEvent::FrameRan,    SessionEvent::Seen,
                                   SessionEvent::FrameLooked, SessionEvent::ActionBegin, SessionEvent::ActionEnd,
                                   SessionEvent::InputEnd,    SessionEvent::FrameEnd,    SessionEvent::Check};

// A session over the offscreen renderer, the way `arena run` makes one, with `module` loaded and the
// camera on the net.
class SessionTest : public testing::Test {
protected:
    void Open(const std::string& module) {
        arena::SessionSettings settings;
        settings.size = {320, 180};
        session = std::make_unique<arena::Session>(arena::makeSessionArena(
                                                       arena::sessionArenaOptions(settings, 7, true)),
                                                   log);
        std::string why;
        renderer = arena::Renderer::create(session->arena().gui(), {320, 180}, &why);
        ASSERT_TRUE(renderer) << why;
        sink = std::make_unique<arena::OffscreenSink>(*renderer);
        session->setSink(sink.get());
        ASSERT_NE(session->arena().load(module, &why), 0) << why;
        arena::World& world = session->arena().world();
        world.cameraMode = arena::CameraMode::Fixed;
        world.camera = arena::lookAt({0, 3400, 300}, {0, 5120, 300});
    }

    // Every event by name, in the order the listeners heard them.
    void ListenToAll() {
        for (SessionEvent e : kEvery)
            session->addHook({e, [this, e](arena::Session&, arena::SessionEventData&) { heard.push_back(Name(e)); }});
    }

    arena::SessionLog log;
    std::unique_ptr<arena::Session> session;  // before the renderer: destroyed after it
    std::unique_ptr<arena::Renderer> renderer;
    std::unique_ptr<arena::OffscreenSink> sink;
    std::vector<std::string> heard;
};

TEST_F(SessionTest, AFrameRaisesItsEventsInTheOrderTheListenersProtocolSays) {
    Open(TREVANTO_MODULE_PATH);
    ASSERT_FALSE(HasFatalFailure());
    ListenToAll();
    // The first frame shows the target: Seen while the session looks, before FrameLooked.
    session->frame(1.0 / 120.0, false);
    EXPECT_EQ(heard, (std::vector<std::string>{"FrameBegin", "FrameRan", "Seen", "FrameLooked", "FrameEnd"}));
    ASSERT_FALSE(log.timeline.empty());
    EXPECT_EQ(log.timeline.back().kind, "target");
    EXPECT_EQ(log.timeline.back().quadrant, session->last().target);
    // A frame that shows nothing new; a driver's input goes between the two halves.
    heard.clear();
    session->runFrame(1.0 / 120.0, false);
    session->raise(SessionEvent::ActionBegin);
    session->raise(SessionEvent::ActionEnd);
    session->raise(SessionEvent::InputEnd);
    session->endFrame();
    EXPECT_EQ(heard, (std::vector<std::string>{"FrameBegin", "FrameRan", "FrameLooked", "ActionBegin", "ActionEnd",
                                               "InputEnd", "FrameEnd"}));
    EXPECT_EQ(log.pluginFrameSeconds.count(), 2u);
}

TEST_F(SessionTest, AFrameIsPaintedWhenAListenerAsksAndOtherwiseNot) {
    Open(TREVANTO_MODULE_PATH);
    ASSERT_FALSE(HasFatalFailure());
    session->frame(1.0 / 120.0, false);
    EXPECT_EQ(session->paintedFrame(), -1);
    const int asks = session->addHook(
        {SessionEvent::FrameBegin, [](arena::Session&, arena::SessionEventData& frame) { frame.paint = true; }});
    session->frame(1.0 / 120.0, false);
    EXPECT_EQ(session->paintedFrame(), session->arena().frameNumber());
    const int painted = session->paintedFrame();
    // Once removed, it hears nothing more: the next frame is not painted.
    session->removeHook(asks);
    session->frame(1.0 / 120.0, false);
    EXPECT_EQ(session->paintedFrame(), painted);
    EXPECT_GT(sink->capture().width, 0);
}

TEST_F(SessionTest, ADrawablesErrorIsAProblemAndWhatCameBeforeIsNotTheSessions) {
    Open(std::string(FIXTURE_MODULE_DIR) + "/throwing_drawable" + MODULE_SUFFIX);
    ASSERT_FALSE(HasFatalFailure());
    // The load's lines came before the session began.
    session->skipConsole();
    session->frame(1.0 / 120.0, false);
    // The throw, and that the drawable is no longer called: each is the plugin's error.
    ASSERT_FALSE(log.problems.empty());
    EXPECT_NE(log.problems.front().find("threw"), std::string::npos) << log.problems.front();
    for (const std::string& p : log.problems) EXPECT_EQ(p.find("arena: "), std::string::npos) << p;
    for (const arena::TimelineEvent& e : log.timeline) EXPECT_EQ(e.text.find("Loaded"), std::string::npos) << e.text;
    bool error = false;
    for (const arena::TimelineEvent& e : log.timeline) error = error || e.kind == "error";
    EXPECT_TRUE(error);
}

}  // namespace
