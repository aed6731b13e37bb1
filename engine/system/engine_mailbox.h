#pragma once
// The receiving end of the messages between engines, and the wait of a message that is
// sent rather than posted. Made with the host, so an engine hears other engines before
// its script names the "extern" family.
#include <QAbstractNativeEventFilter>
#include <QObject>
#include <cstdint>
#include <deque>

#include "platform/engine_messages.h"
#include "system/message_receiver.h"

class QEventLoop;

namespace vyr::gui {
class QtHost;
}

namespace vyr::system {

// Message numbers an engine window understands from other programs and engines.
namespace msg {
inline constexpr std::uint32_t kClose = 0x0010;
inline constexpr std::uint32_t kKeyDown = 0x0100;
inline constexpr std::uint32_t kKeyUp = 0x0101;
inline constexpr std::uint32_t kChar = 0x0102;
inline constexpr std::uint32_t kMouseMove = 0x0200;
inline constexpr std::uint32_t kLeftDown = 0x0201;
inline constexpr std::uint32_t kLeftUp = 0x0202;
inline constexpr std::uint32_t kLeftDouble = 0x0203;
inline constexpr std::uint32_t kRightDown = 0x0204;
inline constexpr std::uint32_t kRightUp = 0x0205;
inline constexpr std::uint32_t kRightDouble = 0x0206;
inline constexpr std::uint32_t kWheel = 0x020A;
inline constexpr std::uint32_t kText = 0x8001;
inline constexpr std::uint32_t kEndTask = 0x8004;
inline constexpr std::uint32_t kNumbers = 0x8005;
}  // namespace msg

class EngineMailbox : public QObject, public QAbstractNativeEventFilter {
public:
    // A sent message waits this long at most for the receiving engine's word.
    static constexpr int kSendWaitMs = 5000;

    EngineMailbox() = default;
    ~EngineMailbox() override;
    void attach(gui::QtHost& host);

    ReceiveState received;

    // The window handle other engines know this one by: its main window's.
    platform::WindowId own_handle() const;
    // The index of the script window of this engine with that window id, or -1.
    int own_window(platform::WindowId w) const;
    // Posts a message to any window; it never waits.
    void post(platform::WindowId to, platform::EngineMessage m);
    // Sends a message to an engine window and waits until that engine handled it, at
    // most kSendWaitMs; one of this engine's own windows handles it at once.
    void send(platform::WindowId to, platform::EngineMessage m);

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr* result) override;

protected:
    void customEvent(QEvent* e) override;

private:
    struct Arrived {
        platform::WindowId to;
        platform::EngineMessage message;
    };
    void drain();
    void deliver(platform::WindowId to, const platform::EngineMessage& m);
    void deliver_input(int index, const platform::EngineMessage& m);

    gui::QtHost* host_ = nullptr;
    std::uint32_t last_serial_ = 0;
    std::uint32_t awaited_ = 0;
    bool confirmed_ = false;
    QEventLoop* waiting_ = nullptr;
    // Messages taken from the display, handled in order with the toolkit's own events
    // (handlers they fire at once run outside the display's event processing).
    std::deque<Arrived> arrived_;
    bool drain_posted_ = false;
    bool flush_posted_ = false;
};

}  // namespace vyr::system
