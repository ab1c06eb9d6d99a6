// The X11 clipboard asked for as ICCCM has a requestor do it: the owner's targets first, then the
// chosen one, its bytes in one property or, when large, in pieces (INCR).
#include "toolkit/qt/x11_selection.h"

#include <poll.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace toolkit_qt {
namespace {

// How long an owner may take for each answer; Qt's own clipboard waits as long.
constexpr std::chrono::milliseconds kAnswerTime{5000};

struct Free {
  void operator()(void* p) const { std::free(p); }
};
template <class T>
using Reply = std::unique_ptr<T, Free>;

class Requestor {
 public:
  Requestor() : connection_(xcb_connect(nullptr, &screen_number_)) {}
  // Its window goes with the connection.
  ~Requestor() { xcb_disconnect(connection_); }
  Requestor(const Requestor&) = delete;
  Requestor& operator=(const Requestor&) = delete;

  // False when the display cannot be reached.
  bool Open();
  xcb_atom_t Atom(const std::string& name);
  // The bytes of `selection` as `target`; nullopt when the owner refuses, or does not answer.
  std::optional<std::string> Convert(xcb_atom_t selection, xcb_atom_t target);

 private:
  // The next event, or nullptr when none comes in time.
  Reply<xcb_generic_event_t> NextEvent();
  // The property's value, deleted, which tells an owner handing pieces to hand the next.
  std::optional<std::string> TakeProperty(xcb_atom_t* type);

  int screen_number_ = 0;
  xcb_connection_t* connection_;
  xcb_window_t window_ = XCB_NONE;
  xcb_atom_t property_ = XCB_NONE;
  xcb_atom_t incr_ = XCB_NONE;
};

bool Requestor::Open() {
  if (xcb_connection_has_error(connection_) != 0) return false;
  xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection_));
  for (int i = 0; i < screen_number_ && screens.rem > 0; ++i) xcb_screen_next(&screens);
  if (screens.rem == 0) return false;
  // An unseen window that the answer is sent to, which hears of changes to its properties.
  window_ = xcb_generate_id(connection_);
  const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
  xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window_, screens.data->root, 0, 0, 1, 1, 0,
                    XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
  property_ = Atom("UNWRAP_SELECTION");
  incr_ = Atom("INCR");
  return property_ != XCB_NONE && incr_ != XCB_NONE;
}

xcb_atom_t Requestor::Atom(const std::string& name) {
  const xcb_intern_atom_cookie_t cookie =
      xcb_intern_atom(connection_, 0, static_cast<uint16_t>(name.size()), name.data());
  const Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(connection_, cookie, nullptr));
  return reply ? reply->atom : XCB_NONE;
}

Reply<xcb_generic_event_t> Requestor::NextEvent() {
  const auto deadline = std::chrono::steady_clock::now() + kAnswerTime;
  for (;;) {
    if (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
      return Reply<xcb_generic_event_t>(event);
    }
    if (xcb_connection_has_error(connection_) != 0) return nullptr;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return nullptr;
    pollfd readable = {.fd = xcb_get_file_descriptor(connection_), .events = POLLIN, .revents = 0};
    if (::poll(&readable, 1, static_cast<int>(left.count())) < 0 && errno != EINTR) return nullptr;
  }
}

std::optional<std::string> Requestor::TakeProperty(xcb_atom_t* type) {
  const xcb_get_property_cookie_t cookie = xcb_get_property(
      connection_, 1, window_, property_, XCB_GET_PROPERTY_TYPE_ANY, 0, UINT32_MAX / 4);
  xcb_generic_error_t* error = nullptr;
  const Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(connection_, cookie, &error));
  std::free(error);
  if (!reply) return std::nullopt;
  *type = reply->type;
  const auto* value = static_cast<const char*>(xcb_get_property_value(reply.get()));
  return std::string(value, static_cast<size_t>(xcb_get_property_value_length(reply.get())));
}

std::optional<std::string> Requestor::Convert(xcb_atom_t selection, xcb_atom_t target) {
  xcb_convert_selection(connection_, window_, selection, target, property_, XCB_CURRENT_TIME);
  xcb_flush(connection_);
  for (;;) {
    const Reply<xcb_generic_event_t> event = NextEvent();
    if (!event) return std::nullopt;
    if ((event->response_type & 0x7F) != XCB_SELECTION_NOTIFY) continue;
    const auto* notify = reinterpret_cast<const xcb_selection_notify_event_t*>(event.get());
    if (notify->requestor != window_ || notify->target != target) continue;
    if (notify->property == XCB_NONE) return std::nullopt;
    break;
  }
  xcb_atom_t type = XCB_NONE;
  std::optional<std::string> bytes = TakeProperty(&type);
  if (!bytes || type != incr_) return bytes;
  // A large text comes in pieces, each once the last is taken, and an empty one at its end.
  std::string whole;
  for (;;) {
    const Reply<xcb_generic_event_t> event = NextEvent();
    if (!event) return std::nullopt;
    if ((event->response_type & 0x7F) != XCB_PROPERTY_NOTIFY) continue;
    const auto* change = reinterpret_cast<const xcb_property_notify_event_t*>(event.get());
    if (change->window != window_ || change->atom != property_ ||
        change->state != XCB_PROPERTY_NEW_VALUE) {
      continue;
    }
    const std::optional<std::string> piece = TakeProperty(&type);
    if (!piece) return std::nullopt;
    if (piece->empty()) return whole;
    whole += *piece;
  }
}

}  // namespace

std::optional<SelectionBytes> ReadClipboardSelection(const std::vector<std::string>& targets) {
  Requestor requestor;
  if (!requestor.Open()) return std::nullopt;
  const xcb_atom_t clipboard = requestor.Atom("CLIPBOARD");
  const std::optional<std::string> offered =
      requestor.Convert(clipboard, requestor.Atom("TARGETS"));
  if (!offered) return std::nullopt;
  std::vector<xcb_atom_t> atoms(offered->size() / sizeof(xcb_atom_t));
  std::memcpy(atoms.data(), offered->data(), atoms.size() * sizeof(xcb_atom_t));
  for (const std::string& target : targets) {
    if (std::find(atoms.begin(), atoms.end(), requestor.Atom(target)) == atoms.end()) continue;
    std::optional<std::string> bytes = requestor.Convert(clipboard, requestor.Atom(target));
    if (!bytes) return std::nullopt;
    return SelectionBytes{.target = target, .bytes = std::move(*bytes)};
  }
  return std::nullopt;
}

}  // namespace toolkit_qt
