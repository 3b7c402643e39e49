#pragma once

#include <QObject>
#include <functional>
#include <utility>

namespace folion {

// Runs a command so that no exception leaves it: Qt documents an exception
// that crosses its signal and event code as undefined. One that leaves the
// command goes to the error handler, inside the catch block.
void RunCommand(const std::function<void()>& command);

// Who is told of what RunCommand caught; the program's application shows the
// error box. Without a handler the message goes to the log. Returns the
// handler it replaces.
using TCommandErrorHandler = std::function<void()>;
TCommandErrorHandler SetCommandErrorHandler(TCommandErrorHandler handler);

// A slot run through RunCommand. It takes the arguments its slot takes, so
// that Qt may pass a signal's leading arguments only, as with a plain slot.
template <class TSlot>
class TGuardedSlot {
 public:
  explicit TGuardedSlot(TSlot slot) : slot_(std::move(slot)) {}

  template <class... TArgs>
  auto operator()(TArgs&&... args)
      -> decltype(std::declval<TSlot&>()(std::forward<TArgs>(args)...), void()) {
    RunCommand([&] { slot_(std::forward<TArgs>(args)...); });
  }

 private:
  TSlot slot_;
};

// QObject::connect for a slot that may throw (it reaches the document, which
// raises on a bad index or a failed allocation): the slot runs through
// RunCommand. Every such connection goes through here.
// The sender is a pointer or a QPointer, as QObject::connect takes them.
template <class TSender, class TSignal, class TSlot>
QMetaObject::Connection ConnectGuarded(const TSender& sender, TSignal signal,
                                       const QObject* context, TSlot slot,
                                       Qt::ConnectionType type = Qt::AutoConnection) {
  return QObject::connect(sender, signal, context, TGuardedSlot<TSlot>(std::move(slot)), type);
}

// The same for a member function of the receiver.
template <class TSender, class TSignal, class TReceiver, class TResult, class... TArgs>
QMetaObject::Connection ConnectGuarded(const TSender& sender, TSignal signal, TReceiver* receiver,
                                       TResult (TReceiver::*slot)(TArgs...),
                                       Qt::ConnectionType type = Qt::AutoConnection) {
  return ConnectGuarded(
      sender, signal, receiver,
      [receiver, slot](TArgs... args) { (receiver->*slot)(std::forward<TArgs>(args)...); }, type);
}

}  // namespace folion
