// SPDX-License-Identifier: GPL-3.0-or-later
// A Wayland session for real: a headless Weston with XWayland. Weston offers neither the virtual
// pointer nor the virtual keyboard, and these machines have no /dev/uinput: the program must say
// so, fall back to what cannot click into a wrong window, and say that once on the desktop.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>

#include "detect/output/x11/x_server_probe.h"
#include "panel/qt/qt_panel_view.h"
#include "resources/resource_ids.h"
#include "tests/linux/polling.h"
#include "tests/linux/program_process.h"
#include "tests/linux/qt_test_application.h"
#include "tests/linux/virtual_mic.h"
#include "tests/linux/weston_server.h"
#include "tests/linux/x11_desktop.h"
#include "tests/linux/x11_test_window.h"

// Last: Xlib's macros (None, Bool, ...) would clash with the headers above.
#include <X11/Xlib.h>

namespace quelmora {
namespace {

using test_support::ProgramProcess;
using test_support::Shell;
using test_support::WestonServer;

constexpr auto kTimeout = std::chrono::seconds(20);
constexpr int kWindowTimeoutMs = 20000;
constexpr char kChoice[] = "Salida de acciones: ";
constexpr char kNoCompositorInput[] =
    "Entrada virtual de Wayland no disponible: el compositor de quelmora-wayland no ofrece "
    "zwlr_virtual_pointer_manager_v1 ni zwp_virtual_keyboard_manager_v1.\n";
constexpr char kNoDevice[] =
    "Dispositivo virtual no disponible: no existe /dev/uinput (error 2).\n";
constexpr char kWaylandWarning[] =
    "Aviso: sesión Wayland sin entrada virtual; no se hacen clics, y la tecla Enter solo llega a "
    "las aplicaciones X11 (XWayland). Para que lleguen a todas, instale la regla udev de "
    "Quelmora (70-quelmora-uinput.rules) y vuelva a iniciar la sesión.\n";
constexpr char kEnterOnly[] =
    "Salida de acciones: extensión XTEST del servidor X, solo la tecla Enter.\n";
constexpr char kClickDropped[] =
    "Clic descartado: en XWayland no se sabe sobre qué ventana está el puntero; sin entrada "
    "virtual no se hace ningún clic.\n";
constexpr char kSetUp[] =
    "Para que lleguen a todas las aplicaciones, instale la regla udev de Quelmora "
    "(70-quelmora-uinput.rules) y vuelva a iniciar la sesión.";

using test_support::Count;

template <typename Predicate>
bool WaitFor(Predicate done, std::chrono::milliseconds timeout = kTimeout) {
  return test_support::WaitFor(done, timeout);
}

// The panel inside the frame Weston's window manager puts it in (Weston keeps no client list).
unsigned long FindFramedWindow(const std::string& displayName, const std::string& name) {
  Display* display = XOpenDisplay(displayName.c_str());
  if (display == nullptr) return 0;
  unsigned long found = 0;
  const auto children = [display](Window parent) {
    Window root = 0, up = 0;
    Window* list = nullptr;
    unsigned int count = 0;
    std::vector<Window> windows;
    if (XQueryTree(display, parent, &root, &up, &list, &count) != 0 && list != nullptr) {
      windows.assign(list, list + count);
      XFree(list);
    }
    return windows;
  };
  for (Window frame : children(DefaultRootWindow(display))) {
    for (Window window : children(frame)) {
      char* title = nullptr;
      XWindowAttributes attributes{};
      if (XFetchName(display, window, &title) != 0 && title != nullptr) {
        if (title == name && XGetWindowAttributes(display, window, &attributes) != 0 &&
            attributes.map_state == IsViewable)
          found = window;
        XFree(title);
      }
    }
  }
  XCloseDisplay(display);
  return found;
}

// Where a control lies inside the panel, laid out by the same code and fonts as the program's
// (the offscreen platform lays out as X does, at 96 dots per inch), and the panel's size.
QRect ControlInPanel(int id, QSize* panelSize) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  test_support::TestApplication();
  QtPanelView view;
  view.adjustSize();
  *panelSize = view.size();
  QWidget* control = view.Control(id);
  return QRect(control->mapTo(&view, QPoint(0, 0)), control->size());
}

bool HasUinput() {
  return access("/dev/uinput", F_OK) == 0;
}

// A session bus in the compositor's runtime folder with a notification service of the test's
// own on it, which prints each notice it is asked to show.
class PrivateNotifications {
 public:
  explicit PrivateNotifications(const std::string& runtimeDir)
      : address_("unix:path=" + runtimeDir + "/bus"),
        bus_("dbus-daemon", {"--session", "--nofork", "--nopidfile", "--address=" + address_}, {}) {
    WaitFor([&] { return access((runtimeDir + "/bus").c_str(), F_OK) == 0; });
    service_ = std::make_unique<ProgramProcess>(
        QUELMORA_NOTIFICATION_SERVICE, std::vector<std::string>{},
        ProgramProcess::Environment{{"DBUS_SESSION_BUS_ADDRESS", address_},
                                    {"QT_QPA_PLATFORM", "offscreen"}});
    ready_ = WaitFor([&] { return service_->Output().find("ready\n") != std::string::npos; });
  }
  bool Ready() const { return ready_; }
  const std::string& Address() const { return address_; }
  std::string Shown() const { return service_->Output(); }

 private:
  std::string address_;
  ProgramProcess bus_;
  std::unique_ptr<ProgramProcess> service_;
  bool ready_ = false;
};

class WaylandSessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(weston_.Started()) << "weston did not start";
    mic_.Start();
    ASSERT_TRUE(notifications_.Ready()) << notifications_.Shown();
  }

  // What a Wayland session gives its programs, and the test's own microphone and bus.
  ProgramProcess::Environment SessionEnvironment(const char* qtPlatform, bool xDisplay) const {
    return {{"DISPLAY", xDisplay ? weston_.XDisplay() : ""},
            {"WAYLAND_DISPLAY", WestonServer::kSocketName},
            {"XDG_RUNTIME_DIR", weston_.RuntimeDir()},
            {"XDG_SESSION_TYPE", "wayland"},
            {"QT_QPA_PLATFORM", qtPlatform},
            {"DBUS_SESSION_BUS_ADDRESS", notifications_.Address()},
            {"PULSE_SERVER", mic_.Address()}};
  }

  // Waits for the choice and then a moment for a late notice; returns the program's output.
  std::string WaitForChoice(ProgramProcess& program) {
    EXPECT_TRUE(WaitFor([&] { return program.Output().find(kChoice) != std::string::npos; }))
        << program.Output() << program.Errors();
    WaitFor([&] { return Count(notifications_.Shown(), "notify ") > 0; }, std::chrono::seconds(3));
    return program.Output();
  }

  WestonServer weston_;
  test_support::VirtualMic mic_;
  PrivateNotifications notifications_{weston_.RuntimeDir()};
};

TEST(WaylandSessionProbeTest, XWaylandIsKnownByAskingTheServer) {
  WestonServer weston;
  ASSERT_TRUE(weston.Started()) << "weston did not start";
  EXPECT_EQ(ProbeXServer(weston.XDisplay().c_str()), XServerKind::kXWayland);
}

TEST_F(WaylandSessionTest, NativePanelWithNothingToActThroughSaysSoOnceOnTheDesktop) {
  if (HasUinput()) GTEST_SKIP() << "this machine has /dev/uinput: the device is chosen";
  ProgramProcess program(QUELMORA_PROGRAM, {}, SessionEnvironment("wayland", false));
  const std::string output = WaitForChoice(program);
  EXPECT_EQ(output, std::string(kNoCompositorInput) + kNoDevice +
                        "Entrada sintética no disponible: no se puede abrir la pantalla X (sin "
                        "DISPLAY).\n"
                        "Salida de acciones: ninguna; los clics y la tecla Enter se descartan.\n");
  EXPECT_TRUE(program.Running()) << program.Errors();
  std::this_thread::sleep_for(std::chrono::seconds(1));
  EXPECT_EQ(notifications_.Shown(),
            std::string("ready\nnotify Quelmora|Quelmora no puede hacer clic|Los clics y la tecla "
                        "Enter no llegan a ninguna aplicación. ") +
                kSetUp + "|0\n");
}

// In this session there is no pointer at all, yet the X pointer rests over an X window: a
// click through X Test would land there. The program must not click, must say so once on the
// console, and once on the desktop.
TEST_F(WaylandSessionTest, OnXWaylandWithoutVirtualInputNoClickLandsInAWindowNobodyPointsAt) {
  if (HasUinput()) GTEST_SKIP() << "this machine has /dev/uinput: the device is chosen";
  const test_support::ScratchDir scratch;
  const std::string wav = scratch.Path() + "/pa.wav";
  const std::string clip = scratch.Path() + "/pa.raw";
  ASSERT_TRUE(Shell("espeak-ng -w '" + wav + "' pa && sox -R -D '" + wav +
                    "' -r 16000 -c 1 -b 16 -e signed-integer -t raw '" + clip +
                    "' silence 1 0.01 0.5% reverse silence 1 0.01 0.5% reverse pad 0.5 0.5"));
  test_support::X11Desktop desktop(weston_.XDisplay());
  ProgramProcess program(QUELMORA_PROGRAM, {}, SessionEnvironment("xcb", true));
  const std::string output = WaitForChoice(program);
  EXPECT_EQ(output, std::string(kNoCompositorInput) + kNoDevice + kWaylandWarning + kEnterOnly);
  unsigned long panel = 0;
  ASSERT_TRUE(WaitFor([&] { return (panel = FindFramedWindow(weston_.XDisplay(), "Quelmora")); }));
  // Weston gives no X window the keyboard here: "Iniciar" is clicked through X Test.
  QSize panelSize;
  const QRect start = ControlInPanel(kIdStart, &panelSize);
  const test_support::RootRect at = desktop.Geometry(panel);
  ASSERT_EQ(QSize(at.width, at.height), panelSize);
  desktop.MovePointer(at.x + start.center().x(), at.y + start.center().y());
  desktop.Click(test_support::kLeftButton);

  test_support::X11TestWindow target(weston_.XDisplay());
  ASSERT_TRUE(target.Ready());
  target.TakePointerAndFocus();
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(Shell("PULSE_SERVER='" + mic_.Address() +
                      "' pacat --playback --raw --format=s16le --rate=16000 --channels=1"
                      " --device=vspk '" +
                      clip + "'"));
    std::this_thread::sleep_for(std::chrono::milliseconds(1200));  // past the lockout
  }
  ASSERT_TRUE(WaitFor([&] { return Count(program.Output(), kClickDropped) > 0; }))
      << program.Output();
  std::vector<test_support::SeenEvent> events = target.Collect(1, 1000);
  EXPECT_TRUE(std::none_of(events.begin(), events.end(), [](const auto& e) {
    return e.type == test_support::kButtonPressEvent;
  }));
  EXPECT_EQ(Count(program.Output(), kClickDropped), 1) << program.Output();

  // What the program did not do: X Test would have clicked into the window.
  desktop.Click(test_support::kLeftButton);
  events = target.Collect(events.size() + 1, 3000);
  EXPECT_TRUE(std::any_of(events.begin(), events.end(),
                          [](const auto& e) { return e.type == test_support::kButtonPressEvent; }));

  EXPECT_EQ(notifications_.Shown(),
            std::string("ready\nnotify Quelmora|Quelmora no puede hacer clic|En esta sesión "
                        "Wayland no se hacen clics, y la tecla Enter solo llega a las "
                        "aplicaciones X11. ") +
                kSetUp + "|0\n");
  EXPECT_TRUE(program.Running()) << program.Errors();
}

}  // namespace
}  // namespace quelmora
