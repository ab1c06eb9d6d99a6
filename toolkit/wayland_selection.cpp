// The Wayland selection spoken through libwayland's untyped calls. The interfaces that libwayland
// does not carry (data-control, xdg-shell) are declared here as the protocols define their
// requests and events, in the same order, up to the last one that this program uses.
#include "toolkit/qt/wayland_selection.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client-core.h>
#include <wayland-client-protocol.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <map>

namespace toolkit_qt {
namespace {

// How long an owner may take for each piece of its bytes, as on X11.
constexpr int kAnswerMs = 5000;

// The four interfaces of one data-control protocol. ext's and wlr's differ in their names and in
// that wlr added the primary selection in its version 2, which this program never binds.
class Protocol {
 public:
  // The messages point into this object's own type arrays, and the interfaces point at its
  // messages. The arrays are declared first and so exist before anything takes their address; the
  // body fills them in once the interfaces they name are built. In a signature n is a new object,
  // o an object, s a string and h a file descriptor, a question mark allows null, and a leading
  // digit is the version that brought the message in.
  Protocol(const char* manager, const char* device, const char* source, const char* offer,
           int version)
      : manager_requests_{{{"create_data_source", "n", source_type_.data()},
                           {"get_data_device", "no", device_and_seat_.data()},
                           {"destroy", "", nullptr}}},
        device_requests_{
            {{"set_selection", "?o", source_type_.data()},
             {"destroy", "", nullptr},
             {"set_primary_selection", version > 1 ? "2?o" : "?o", source_type_.data()}}},
        device_events_{{{"data_offer", "n", offer_type_.data()},
                        {"selection", "?o", offer_type_.data()},
                        {"finished", "", nullptr},
                        {"primary_selection", version > 1 ? "2?o" : "?o", offer_type_.data()}}},
        source_requests_{{{"offer", "s", nothing_.data()}, {"destroy", "", nullptr}}},
        source_events_{{{"send", "sh", nothing_.data()}, {"cancelled", "", nullptr}}},
        offer_requests_{{{"receive", "sh", nothing_.data()}, {"destroy", "", nullptr}}},
        offer_events_{{{"offer", "s", nothing_.data()}}},
        manager{manager, 1, 3, manager_requests_.data(), 0, nullptr},
        device{device, version, 3, device_requests_.data(), 4, device_events_.data()},
        source{source, 1, 2, source_requests_.data(), 2, source_events_.data()},
        offer{offer, 1, 2, offer_requests_.data(), 1, offer_events_.data()} {
    source_type_[0] = &this->source;
    offer_type_[0] = &this->offer;
    device_and_seat_ = {&this->device, &wl_seat_interface};
  }
  // A copy's tables would still point into the object it was copied from.
  Protocol(const Protocol&) = delete;
  Protocol& operator=(const Protocol&) = delete;

 private:
  std::array<const wl_interface*, 1> source_type_{};
  std::array<const wl_interface*, 1> offer_type_{};
  std::array<const wl_interface*, 2> device_and_seat_{};
  // Types for arguments that are not objects: libwayland looks up one entry per argument, so the
  // two of "sh" need two nulls.
  std::array<const wl_interface*, 2> nothing_{};
  std::array<wl_message, 3> manager_requests_;
  std::array<wl_message, 3> device_requests_;
  std::array<wl_message, 4> device_events_;
  std::array<wl_message, 2> source_requests_;
  std::array<wl_message, 2> source_events_;
  std::array<wl_message, 2> offer_requests_;
  std::array<wl_message, 1> offer_events_;

 public:
  wl_interface manager;
  wl_interface device;
  wl_interface source;
  wl_interface offer;
};

// The standard one first; wlr's is what older compositors have.
const Protocol& Ext() {
  // A function's static is built on first use and keeps its address, which matters because proxies
  // hold pointers to these interfaces and Global compares protocols by address.
  static const Protocol ext("ext_data_control_manager_v1", "ext_data_control_device_v1",
                            "ext_data_control_source_v1", "ext_data_control_offer_v1", 1);
  return ext;
}
const Protocol& Wlr() {
  // Version 2 only describes the device's interface; Global binds the manager at version 1, and
  // the objects made from it inherit that.
  static const Protocol wlr("zwlr_data_control_manager_v1", "zwlr_data_control_device_v1",
                            "zwlr_data_control_source_v1", "zwlr_data_control_offer_v1", 2);
  return wlr;
}

// xdg-shell's window, in its version 1: the surface that the compositor gives the focus to.
class Shell {
 public:
  // Built like Protocol: tables that point into the object itself. Requests that go unused, such
  // as get_popup, still hold their place, because a request's number is its index in the table.
  Shell()
      : base_requests_{{{"destroy", "", nullptr},
                        {"create_positioner", "n", nothing_.data()},
                        {"get_xdg_surface", "no", surface_and_wl_surface_.data()},
                        {"pong", "u", nothing_.data()}}},
        base_events_{{{"ping", "u", nothing_.data()}}},
        surface_requests_{{{"destroy", "", nullptr},
                           {"get_toplevel", "n", toplevel_type_.data()},
                           {"get_popup", "n?oo", nothing_.data()},
                           {"set_window_geometry", "iiii", nothing_.data()},
                           {"ack_configure", "u", nothing_.data()}}},
        surface_events_{{{"configure", "u", nothing_.data()}}},
        toplevel_requests_{{{"destroy", "", nullptr},
                            {"set_parent", "?o", toplevel_type_.data()},
                            {"set_title", "s", nothing_.data()}}},
        toplevel_events_{{{"configure", "iia", nothing_.data()}, {"close", "", nullptr}}},
        base{"xdg_wm_base", 1, 4, base_requests_.data(), 1, base_events_.data()},
        surface{"xdg_surface", 1, 5, surface_requests_.data(), 1, surface_events_.data()},
        toplevel{"xdg_toplevel", 1, 3, toplevel_requests_.data(), 2, toplevel_events_.data()} {
    surface_and_wl_surface_ = {&this->surface, &wl_surface_interface};
    toplevel_type_[0] = &this->toplevel;
  }
  Shell(const Shell&) = delete;
  Shell& operator=(const Shell&) = delete;

 private:
  // Four nulls, as many as the longest signature without an object type, "iiii", has arguments.
  std::array<const wl_interface*, 4> nothing_{};
  std::array<const wl_interface*, 2> surface_and_wl_surface_{};
  std::array<const wl_interface*, 1> toplevel_type_{};
  std::array<wl_message, 4> base_requests_;
  std::array<wl_message, 1> base_events_;
  std::array<wl_message, 5> surface_requests_;
  std::array<wl_message, 1> surface_events_;
  std::array<wl_message, 3> toplevel_requests_;
  std::array<wl_message, 2> toplevel_events_;

 public:
  wl_interface base;
  wl_interface surface;
  wl_interface toplevel;
};

const Shell& Xdg() {
  static const Shell xdg;
  return xdg;
}

// Requests by their number in their protocol.
enum : uint32_t {
  // A number means something only together with its interface: 1 is get_data_device on a manager,
  // destroy on a source and receive on a core offer. A constant sent to the wrong kind of proxy
  // would be another request.
  kCreateDataSource = 0,  // data-control's manager and wl_data_device_manager alike
  kGetDataDevice = 1,
  kManagerDestroy = 2,
  kSetSelection = 0,  // data-control's device
  kDeviceDestroy = 1,
  // The core device has start_drag at 0, so its set_selection comes one later than data-control's.
  kCoreSetSelection = 1,  // wl_data_device
  kOffer = 0,             // either source
  kSourceDestroy = 1,
  kReceive = 0,  // data-control's offer
  kOfferDestroy = 1,
  // wl_data_offer begins with accept, which moves receive and destroy up by one against
  // data-control's offer.
  kCoreReceive = 1,  // wl_data_offer
  kCoreOfferDestroy = 2,
  kXdgDestroy = 0,  // xdg_wm_base, xdg_surface and xdg_toplevel
  kGetXdgSurface = 2,
  kPong = 3,
  kGetToplevel = 1,
  kAckConfigure = 4,
  kSetTitle = 2,
  kCreateSurface = 0,  // wl_compositor
  kAttach = 1,         // wl_surface
  kCommit = 6,
  kSurfaceDestroy = 0,
  kCreatePool = 0,    // wl_shm
  kCreateBuffer = 0,  // wl_shm_pool
  kPoolDestroy = 1,
  kBufferDestroy = 0,
  kGetKeyboard = 1,  // wl_seat
};

// Sends a request. With `made` set it also creates and returns the proxy of the new object, which
// takes over its parent's version; the caller passes nullptr in the new object's place among the
// arguments. The arguments go through C varargs unchecked, so their count and types must match the
// request's signature.
wl_proxy* Request(wl_proxy* proxy, uint32_t opcode, const wl_interface* made, auto... args) {
  return wl_proxy_marshal_flags(proxy, opcode, made, wl_proxy_get_version(proxy), 0, args...);
}

// A listener is a struct of the event handlers in the protocol's order.
template <class Listener>
void Listen(wl_proxy* proxy, const Listener& listener, void* data) {
  // libwayland keeps the pointer and copies nothing, so a listener has to outlive its proxy; the
  // callers' listeners are static. The order of the struct's members alone decides which handler
  // an event reaches.
  wl_proxy_add_listener(
      proxy,
      reinterpret_cast<void (**)(void)>(const_cast<void*>(static_cast<const void*>(&listener))),
      data);
}

// Sends the object's destructor request and frees the proxy in one step. Null is accepted, so
// cleanup can run over parts that were never made.
void Destroy(wl_proxy* proxy, uint32_t opcode) {
  if (proxy != nullptr) {
    wl_proxy_marshal_flags(proxy, opcode, nullptr, wl_proxy_get_version(proxy),
                           WL_MARSHAL_FLAG_DESTROY);
  }
}

// An event that this program has no use for.
template <class... Args>
void Ignore(void*, wl_proxy*, Args...) {}

}  // namespace

// One connection and all that it holds. Its address is the `data` of the listeners, so a State
// must not move: it lives behind a unique_ptr, and handing that pointer on leaves the address as
// it was.
struct WindowlessSelection::State {
  wl_display* display = nullptr;
  wl_proxy* seat = nullptr;
  // data-control, or else the core data device with a focused surface.
  const Protocol* protocol = nullptr;
  // Set together with `protocol` by Global; when both stay null, the core data device is used.
  wl_proxy* manager = nullptr;
  wl_proxy* core_manager = nullptr;
  wl_proxy* device = nullptr;
  // The focused surface's parts.
  wl_proxy* compositor = nullptr;
  wl_proxy* shm = nullptr;
  wl_proxy* shell = nullptr;
  wl_proxy* keyboard = nullptr;
  wl_proxy* surface = nullptr;
  wl_proxy* xdg_surface = nullptr;
  wl_proxy* toplevel = nullptr;
  wl_proxy* buffer = nullptr;
  bool focused = false;
  // The serial of the focus event, which the core set_selection has to quote as proof of a recent
  // input event.
  uint32_t focus_serial = 0;
  // Offers that the compositor made, with the types that each names.
  std::map<wl_proxy*, std::vector<std::string>> offers;
  // The current clipboard offer, also a key of `offers`; null while nobody owns the clipboard.
  wl_proxy* selection = nullptr;
  wl_proxy* source = nullptr;
  // What Send looks in for the bytes of a requested type; emptied when another program takes the
  // clipboard.
  std::vector<std::pair<std::string, Bytes>> owned;
  // Set when the compositor retires the data-control device; from then on Owns is false.
  bool finished = false;

  bool Core() const { return protocol == nullptr; }

  // Objects go before the connection that carries them. The loop calls DestroyOffer and not
  // Forget, which would erase from the map being walked and would spare the current selection.
  ~State() {
    for (const auto& [offer, types] : offers) DestroyOffer(offer);
    Destroy(source, kSourceDestroy);
    Unfocus();
    if (Core()) {
      // The core device is bound at version 1, which has no release request, so just the local
      // proxy is freed.
      if (device != nullptr) wl_proxy_destroy(device);
    } else {
      Destroy(device, kDeviceDestroy);
    }
    Destroy(manager, kManagerDestroy);
    for (wl_proxy* proxy : {core_manager, keyboard, shell, shm, compositor, seat}) {
      if (proxy != nullptr) wl_proxy_destroy(proxy);
    }
    if (display != nullptr) wl_display_disconnect(display);
  }

  void DestroyOffer(wl_proxy* offer) const {
    Destroy(offer, Core() ? kCoreOfferDestroy : kOfferDestroy);
  }
  // Drops an offer that will not be read. The current selection is spared, since Types and Receive
  // still need it.
  void Forget(wl_proxy* offer) {
    if (offer == nullptr || offer == selection) return;
    offers.erase(offer);
    DestroyOffer(offer);
  }

  // Dispatches events until `done`, or for an answer's time; false on a broken connection.
  template <class Done>
  bool DispatchUntil(Done done) {
    while (!done()) {
      // The read can be prepared only while the queue is empty, so events already queued are
      // dispatched first, and any of them may satisfy `done`.
      while (wl_display_prepare_read(display) != 0) {
        if (wl_display_dispatch_pending(display) < 0) return false;
        if (done()) return true;
      }
      // EAGAIN means that the socket is full for now, which is no broken connection. Each way out
      // between preparing and reading has to cancel the prepared read.
      if (wl_display_flush(display) < 0 && errno != EAGAIN) {
        wl_display_cancel_read(display);
        return false;
      }
      pollfd readable = {.fd = wl_display_get_fd(display), .events = POLLIN, .revents = 0};
      // A timeout also returns false. The wait starts afresh with each round, so events that keep
      // coming extend the total beyond kAnswerMs.
      if (::poll(&readable, 1, kAnswerMs) <= 0) {
        wl_display_cancel_read(display);
        return false;
      }
      if (wl_display_read_events(display) < 0 || wl_display_dispatch_pending(display) < 0) {
        return false;
      }
    }
    return true;
  }

  // Shows a window of one pixel and waits until it has the keyboard's focus.
  bool Focus() {
    // The order follows xdg-shell: a surface, its xdg_surface, then the toplevel role, then a
    // first commit with no buffer, which asks the compositor for a configure event. Configure
    // answers that event with the picture. On failure the parts made so far stay in the State,
    // whose destructor removes them.
    surface = Request(compositor, kCreateSurface, &wl_surface_interface, nullptr);
    xdg_surface = Request(shell, kGetXdgSurface, &Xdg().surface, nullptr, surface);
    static const struct {
      void (*configure)(void*, wl_proxy*, uint32_t);
    } surface_listener = {&Configure};
    Listen(xdg_surface, surface_listener, this);
    toplevel = Request(xdg_surface, kGetToplevel, &Xdg().toplevel, nullptr);
    static const struct {
      void (*configure)(void*, wl_proxy*, int32_t, int32_t, wl_array*);
      void (*close)(void*, wl_proxy*);
    } toplevel_listener = {&Ignore<int32_t, int32_t, wl_array*>, &Ignore<>};
    Listen(toplevel, toplevel_listener, this);
    Request(toplevel, kSetTitle, nullptr, "unwrap");
    Request(surface, kCommit, nullptr);
    // A compositor maps a surface, and may focus it, once it has a picture.
    const int memory = ::memfd_create("unwrap-surface", MFD_CLOEXEC);
    // One pixel of four bytes. The file grows with zeros, which in ARGB is a fully transparent
    // pixel.
    if (memory < 0 || ::ftruncate(memory, 4) != 0) {
      if (memory >= 0) ::close(memory);
      return false;
    }
    wl_proxy* pool = Request(shm, kCreatePool, &wl_shm_pool_interface, nullptr, memory, 4);
    ::close(memory);
    // Offset 0, 1 by 1 pixel, 4 bytes a row. It must exist before events are dispatched below,
    // because Configure attaches it.
    buffer = Request(pool, kCreateBuffer, &wl_buffer_interface, nullptr, 0, 1, 1, 4,
                     WL_SHM_FORMAT_ARGB8888);
    // The buffer keeps the pool's memory alive, so the pool itself can go at once.
    Destroy(pool, kPoolDestroy);
    // The selection comes just after the focus: a round trip more brings it.
    return DispatchUntil([&] { return focused; }) && wl_display_roundtrip(display) >= 0;
  }
  // The role objects go before the surface they belong to, as xdg-shell demands. The pointers are
  // cleared because Own calls this and the destructor calls it again. The flush makes the window
  // vanish now and not at the next dispatch.
  void Unfocus() {
    Destroy(toplevel, kXdgDestroy);
    Destroy(xdg_surface, kXdgDestroy);
    Destroy(surface, kSurfaceDestroy);
    Destroy(buffer, kBufferDestroy);
    toplevel = xdg_surface = surface = buffer = nullptr;
    if (display != nullptr) wl_display_flush(display);
  }

  static State* Of(void* data) { return static_cast<State*>(data); }

  // Called for each global that the compositor announces, in whatever order it chooses.
  static void Global(void* data, wl_registry* registry, uint32_t name, const char* interface,
                     uint32_t /*version*/) {
    State* state = Of(data);
    const auto bind = [&](const wl_interface* type) {
      return static_cast<wl_proxy*>(wl_registry_bind(registry, name, type, 1));
    };
    const auto take = [&](wl_proxy*& proxy, const wl_interface* type) {
      // The first global of a kind wins; a second seat, for instance, is left alone.
      if (proxy == nullptr && std::strcmp(interface, type->name) == 0) proxy = bind(type);
    };
    take(state->seat, &wl_seat_interface);
    take(state->compositor, &wl_compositor_interface);
    take(state->shm, &wl_shm_interface);
    take(state->core_manager, &wl_data_device_manager_interface);
    take(state->shell, &Xdg().base);
    for (const Protocol* protocol : {&Ext(), &Wlr()}) {
      if (std::strcmp(interface, protocol->manager.name) != 0) continue;
      // ext is preferred whichever comes first: once bound it is kept, while a wlr manager bound
      // earlier is destroyed and replaced when ext turns up.
      if (state->manager != nullptr && state->protocol == &Ext()) continue;
      Destroy(state->manager, kManagerDestroy);
      state->manager = bind(&protocol->manager);
      state->protocol = protocol;
    }
  }
  static void GlobalRemove(void*, wl_registry*, uint32_t) {}

  static void Ping(void* data, wl_proxy* shell, uint32_t serial) {
    (void)data;
    // A client that leaves a ping unanswered may be treated as hung.
    Request(shell, kPong, nullptr, serial);
  }
  static void Configure(void* data, wl_proxy* xdg_surface, uint32_t serial) {
    State* state = Of(data);
    // The acknowledgement must precede the commit that it applies to. This commit is the first
    // with a buffer, and so the one that can map the window.
    Request(xdg_surface, kAckConfigure, nullptr, serial);
    Request(state->surface, kAttach, nullptr, state->buffer, 0, 0);
    Request(state->surface, kCommit, nullptr);
  }
  // The descriptor belongs to the receiver, so it is closed even though the keymap is of no
  // interest.
  static void Keymap(void*, wl_proxy*, uint32_t, int32_t fd, uint32_t) { ::close(fd); }
  static void Enter(void* data, wl_proxy*, uint32_t serial, wl_proxy* surface, wl_array*) {
    State* state = Of(data);
    // Focus on anything but this window's own surface does not count.
    if (surface == nullptr || surface != state->surface) return;
    state->focused = true;
    state->focus_serial = serial;
  }

  // An offer names its types one event at a time; they are kept in the order of arrival.
  static void OfferType(void* data, wl_proxy* offer, const char* type) {
    Of(data)->offers[offer].push_back(type);
  }
  static void DataOffer(void* data, wl_proxy* /*device*/, wl_proxy* offer) {
    static const struct {
      void (*offer)(void*, wl_proxy*, const char*);
      void (*source_actions)(void*, wl_proxy*, uint32_t);
      void (*action)(void*, wl_proxy*, uint32_t);
    } listener = {&OfferType, &Ignore<uint32_t>, &Ignore<uint32_t>};
    // Makes an entry even for an offer that names no type, so that the destructor finds it. The
    // listener has to be set within this event: the type events follow directly and would be lost
    // without one.
    Of(data)->offers[offer];
    Listen(offer, listener, data);
  }
  // The new offer is stored before the old one is dropped, because Forget refuses to drop whatever
  // `selection` names. A null offer means that the clipboard has become empty.
  static void Selection(void* data, wl_proxy* /*device*/, wl_proxy* offer) {
    State* state = Of(data);
    wl_proxy* old = state->selection;
    state->selection = offer;
    if (old != offer) state->Forget(old);
  }
  static void Finished(void* data, wl_proxy* /*device*/) { Of(data)->finished = true; }
  // The primary selection's offers are announced like the clipboard's and would pile up if they
  // were not dropped.
  static void Primary(void* data, wl_proxy* /*device*/, wl_proxy* offer) {
    Of(data)->Forget(offer);
  }
  // A drag's offer, which this program never takes.
  static void DragEnter(void* data, wl_proxy*, uint32_t, wl_proxy*, wl_fixed_t, wl_fixed_t,
                        wl_proxy* offer) {
    Of(data)->Forget(offer);
  }

  static void Send(void* data, wl_proxy* /*source*/, const char* type, int32_t fd) {
    const State* state = Of(data);
    const auto it = std::find_if(state->owned.begin(), state->owned.end(),
                                 [&](const auto& offer) { return offer.first == type; });
    // For a type that was not offered, nothing is written: the reader sees the end of the file at
    // once.
    if (it != state->owned.end()) {
      // Each reader is written to by a process of its own, so that one that stops reading holds
      // up neither the others nor the end of the serving.
      const pid_t writer = ::fork();
      // The child leaves by _exit, so it runs no exit handlers and flushes no buffers inherited
      // from the parent. The parent closes its copy of the descriptor below, and the reader sees
      // the end once the child's is gone too.
      if (writer == 0) {
        WriteAll(fd, *it->second);
        ::_exit(0);
      }
      // With no child to be had, the bytes are written here, and serving waits for this one
      // reader.
      if (writer < 0) WriteAll(fd, *it->second);
    }
    ::close(fd);
  }
  static void WriteAll(int fd, const std::string& bytes) {
    // The reader's end may block while it takes its time; a reader gone ends the write.
    const int flags = ::fcntl(fd, F_GETFL);
    // On a non-blocking pipe a full buffer would make write fail with EAGAIN, and the loop would
    // take that for the end.
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    for (size_t done = 0; done < bytes.size();) {
      // A pipe may take part of the bytes: if 65536 of 100000 go through, the next round starts at
      // 65536 with 34464 left.
      const ssize_t wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
      if (wrote < 0 && errno == EINTR) continue;
      if (wrote <= 0) break;
      done += static_cast<size_t>(wrote);
    }
  }
  static void Cancelled(void* data, wl_proxy* source) {
    State* state = Of(data);
    // An event for any other source says nothing about the current one. For the current one,
    // clearing `source` makes Owns false, which ends ServeUntilTaken.
    if (source != state->source) return;
    Destroy(state->source, kSourceDestroy);
    state->source = nullptr;
    state->owned.clear();
  }
};

// Collects the globals, then tries data-control, which needs no window, and falls back to a
// focused surface. An early return leaves `selection` null and reports in `found` how far it got;
// the local State then closes the connection.
WindowlessSelection::Found WindowlessSelection::Connect() {
  auto state = std::make_unique<State>();
  state->display = wl_display_connect(nullptr);
  if (state->display == nullptr) return {};
  static const wl_registry_listener registry_listener = {&State::Global, &State::GlobalRemove};
  wl_registry* registry = wl_display_get_registry(state->display);
  wl_registry_add_listener(registry, &registry_listener, state.get());
  // The round trip returns after the compositor has handled the registry request, so all its
  // present globals have passed through Global.
  const bool answered = wl_display_roundtrip(state->display) >= 0;
  wl_registry_destroy(registry);
  Found found;
  found.compositor = answered;
  found.seat = answered && state->seat != nullptr;
  if (!found.seat) return found;

  if (state->manager != nullptr) {
    // Creating the device alone sends nothing back until events are dispatched, so the listener
    // below is in place in time.
    state->device =
        Request(state->manager, kGetDataDevice, &state->protocol->device, nullptr, state->seat);
    static const struct {
      void (*data_offer)(void*, wl_proxy*, wl_proxy*);
      void (*selection)(void*, wl_proxy*, wl_proxy*);
      void (*finished)(void*, wl_proxy*);
      void (*primary_selection)(void*, wl_proxy*, wl_proxy*);
    } device_listener = {&State::DataOffer, &State::Selection, &State::Finished, &State::Primary};
    Listen(state->device, device_listener, state.get());
    // The device is told the selection at once, and each offer its types.
    if (wl_display_roundtrip(state->display) < 0 || state->finished) return found;
    found.way = kDataControl;
  } else {
    // The fallback needs all four: the clipboard, a surface, memory for its pixel, and a window
    // role.
    if (state->core_manager == nullptr || state->compositor == nullptr || state->shm == nullptr ||
        state->shell == nullptr) {
      return found;
    }
    static const struct {
      void (*ping)(void*, wl_proxy*, uint32_t);
    } shell_listener = {&State::Ping};
    Listen(state->shell, shell_listener, state.get());
    // The keyboard and the data device are made before Focus: the enter event arrives on the one,
    // the selection that follows the focus on the other.
    state->keyboard = Request(state->seat, kGetKeyboard, &wl_keyboard_interface, nullptr);
    static const struct {
      void (*keymap)(void*, wl_proxy*, uint32_t, int32_t, uint32_t);
      void (*enter)(void*, wl_proxy*, uint32_t, wl_proxy*, wl_array*);
      void (*leave)(void*, wl_proxy*, uint32_t, wl_proxy*);
      void (*key)(void*, wl_proxy*, uint32_t, uint32_t, uint32_t, uint32_t);
      void (*modifiers)(void*, wl_proxy*, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t);
      void (*repeat_info)(void*, wl_proxy*, int32_t, int32_t);
    } keyboard_listener = {&State::Keymap,
                           &State::Enter,
                           &Ignore<uint32_t, wl_proxy*>,
                           &Ignore<uint32_t, uint32_t, uint32_t, uint32_t>,
                           &Ignore<uint32_t, uint32_t, uint32_t, uint32_t, uint32_t>,
                           &Ignore<int32_t, int32_t>};
    Listen(state->keyboard, keyboard_listener, state.get());
    state->device = Request(state->core_manager, kGetDataDevice, &wl_data_device_interface, nullptr,
                            state->seat);
    static const struct {
      void (*data_offer)(void*, wl_proxy*, wl_proxy*);
      void (*enter)(void*, wl_proxy*, uint32_t, wl_proxy*, wl_fixed_t, wl_fixed_t, wl_proxy*);
      void (*leave)(void*, wl_proxy*);
      void (*motion)(void*, wl_proxy*, uint32_t, wl_fixed_t, wl_fixed_t);
      void (*drop)(void*, wl_proxy*);
      void (*selection)(void*, wl_proxy*, wl_proxy*);
    } device_listener = {&State::DataOffer, &State::DragEnter,
                         &Ignore<>,         &Ignore<uint32_t, wl_fixed_t, wl_fixed_t>,
                         &Ignore<>,         &State::Selection};
    Listen(state->device, device_listener, state.get());
    if (!state->Focus()) return found;
    found.way = kFocusedSurface;
  }
  // The pointer moves, the State stays in place, and the listeners' `data` remains valid.
  found.selection.reset(new WindowlessSelection(std::move(state)));
  return found;
}

WindowlessSelection::WindowlessSelection(std::unique_ptr<State> state) : state_(std::move(state)) {}
WindowlessSelection::~WindowlessSelection() = default;

std::vector<std::string> WindowlessSelection::Types() const {
  // With no owner the key is null, which no offer has, so the result is empty.
  const auto it = state_->offers.find(state_->selection);
  return it != state_->offers.end() ? it->second : std::vector<std::string>{};
}

// Hands the owner the write end of a pipe and reads the other until its end. No Wayland events are
// dispatched meanwhile, which is why this process cannot be the owner itself.
std::optional<std::string> WindowlessSelection::Receive(const std::string& type) {
  if (state_->selection == nullptr) return std::nullopt;
  int pipe[2];
  if (::pipe2(pipe, O_CLOEXEC) != 0) return std::nullopt;
  // libwayland duplicates the descriptor for sending. The local write end is closed next, since
  // the pipe would not reach its end while this process held one.
  Request(state_->selection, state_->Core() ? kCoreReceive : kReceive, nullptr, type.c_str(),
          pipe[1]);
  ::close(pipe[1]);
  // The request may still sit in the client's buffer; without the flush the owner would not hear
  // of it.
  if (wl_display_flush(state_->display) < 0) {
    ::close(pipe[0]);
    return std::nullopt;
  }
  std::string bytes;
  char piece[1 << 16];
  for (;;) {
    pollfd readable = {.fd = pipe[0], .events = POLLIN, .revents = 0};
    // Each piece has its own five seconds, so a large text from a slow but steady owner still
    // arrives whole.
    const int ready = ::poll(&readable, 1, kAnswerMs);
    if (ready < 0 && errno == EINTR) continue;
    const ssize_t got = ready > 0 ? ::read(pipe[0], piece, sizeof piece) : -1;
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      ::close(pipe[0]);
      // The end of the pipe is success, even with no bytes at all. After a read error the bytes so
      // far are dropped, so a caller does not mistake a part for the whole.
      if (got == 0) return bytes;
      return std::nullopt;
    }
    bytes.append(piece, static_cast<size_t>(got));
  }
}

// Replaces any source of this connection, then goes through the protocol's order: create the
// source, name its types, set it as the selection.
bool WindowlessSelection::Own(std::vector<std::pair<std::string, Bytes>> offers) {
  Destroy(state_->source, kSourceDestroy);
  // Stored before any event is dispatched, because a program may ask for the bytes during the
  // round trip below, and Send looks them up here.
  state_->owned = std::move(offers);
  const bool core = state_->Core();
  state_->source = Request(core ? state_->core_manager : state_->manager, kCreateDataSource,
                           core ? &wl_data_source_interface : &state_->protocol->source, nullptr);
  static const struct {
    void (*send)(void*, wl_proxy*, const char*, int32_t);
    void (*cancelled)(void*, wl_proxy*);
  } source_listener = {&State::Send, &State::Cancelled};
  // The core source has more events, and its `target` comes first, so the data-control listener
  // would send its events to the wrong handlers.
  static const struct {
    void (*target)(void*, wl_proxy*, const char*);
    void (*send)(void*, wl_proxy*, const char*, int32_t);
    void (*cancelled)(void*, wl_proxy*);
    void (*dnd_drop_performed)(void*, wl_proxy*);
    void (*dnd_finished)(void*, wl_proxy*);
    void (*action)(void*, wl_proxy*, uint32_t);
  } core_source_listener = {
      &Ignore<const char*>, &State::Send, &State::Cancelled, &Ignore<>, &Ignore<>,
      &Ignore<uint32_t>};
  if (core) {
    Listen(state_->source, core_source_listener, state_.get());
  } else {
    Listen(state_->source, source_listener, state_.get());
  }
  for (const auto& [type, bytes] : state_->owned) {
    Request(state_->source, kOffer, nullptr, type.c_str());
  }
  if (core) {
    // The serial from Enter shows the compositor that this client had the focus; data-control asks
    // for none.
    Request(state_->device, kCoreSetSelection, nullptr, state_->source, state_->focus_serial);
  } else {
    Request(state_->device, kSetSelection, nullptr, state_->source);
  }
  // A refusal arrives as a cancelled event. The round trip lets it come in, and Owns then tells it
  // from success.
  const bool answered = wl_display_roundtrip(state_->display) >= 0;
  // The window has done its part once the text is set.
  if (core) state_->Unfocus();
  return answered && Owns();
}

bool WindowlessSelection::Owns() const { return state_->source != nullptr && !state_->finished; }

void WindowlessSelection::ServeUntilTaken() {
  // A reader that goes away in the middle of the bytes must not end the server, and the ended
  // writers leave nothing to wait for.
  ::signal(SIGPIPE, SIG_IGN);
  ::signal(SIGCHLD, SIG_IGN);
  // Dispatch sleeps until events come and runs Send, Cancelled or Finished. The loop ends when one
  // of the latter two makes Owns false, or when the connection fails.
  while (Owns() && wl_display_dispatch(state_->display) >= 0) {
  }
}

}  // namespace toolkit_qt
