// The editing component behind the "sci" family: QScintilla's plain Scintilla widget,
// which speaks the component's own message numbers and notifications.
#include <QKeyEvent>
#include <Qsci/qsciscintillabase.h>

#include "editor/editor_component.h"

namespace {

using vyr::editor::EditorListener;

// Notification codes of the component.
enum Code : int {
    // These values reach the listener unchanged through notified(), so they must keep matching the
    // component's own numbers.
    kStyleNeeded = 2000, kCharAdded = 2001, kSavePointReached = 2002, kSavePointLeft = 2003,
    kModifyAttemptRO = 2004, kKey = 2005, kDoubleClick = 2006, kUpdateUI = 2007,
    kModified = 2008, kMarginClick = 2010, kNeedShown = 2011, kUserListSelection = 2014,
    kDwellStart = 2016, kDwellEnd = 2017, kZoom = 2018, kHotspotClick = 2019,
    kHotspotDoubleClick = 2020, kCallTipClick = 2021, kAutoCSelection = 2022,
    kIndicatorClick = 2023, kIndicatorRelease = 2024, kAutoCCancelled = 2025,
    kAutoCCharDeleted = 2026, kHotspotReleaseClick = 2027, kFocusIn = 2028,
    kFocusOut = 2029, kMarginRightClick = 2031,
};

// The component's key codes for keys that have no character.
int key_code(const QKeyEvent& e) {
    // Named keys are settled before the text is looked at, since Escape, Backspace, Tab and Return
    // may carry control characters as text.
    switch (e.key()) {
    case Qt::Key_Down: return 300;
    case Qt::Key_Up: return 301;
    case Qt::Key_Left: return 302;
    case Qt::Key_Right: return 303;
    case Qt::Key_Home: return 304;
    case Qt::Key_End: return 305;
    case Qt::Key_PageUp: return 306;
    case Qt::Key_PageDown: return 307;
    case Qt::Key_Delete: return 308;
    case Qt::Key_Insert: return 309;
    case Qt::Key_Escape: return 7;
    case Qt::Key_Backspace: return 8;
    case Qt::Key_Tab: return 9;
    case Qt::Key_Return:
    case Qt::Key_Enter: return 13;
    default: break;
    }
    // Only the first UTF-16 unit counts. Control characters are passed over: Ctrl+A usually
    // carries character 1 as its text, so the key value 65 is returned instead.
    const QString text = e.text();
    if (!text.isEmpty() && text.at(0).unicode() >= 32) return text.at(0).unicode();
    // Qt numbers its special keys from 0x01000000; the mask keeps the low 16 bits, so F1
    // (0x01000030) becomes 48.
    return e.key() & 0xFFFF;
}

// One object is both the Qt widget and the engine's view of it. The parent widget deletes it, and
// Editor's protected destructor keeps holders of that interface from doing so.
class ScriptEditor final : public QsciScintillaBase, public vyr::editor::Editor {
public:
    ScriptEditor(QWidget* parent, EditorListener* listener)
        : QsciScintillaBase(parent), listener_(listener) {
        // Each connection keeps a copy of this lambda, but a copy holds only the object pointer
        // and reads listener_ when the signal comes. Clearing listener_ therefore silences all the
        // connections at once, without disconnecting them.
        auto tell = [this](int code, int ch = 0) {
            if (listener_) listener_->notified(*this, code, ch);
        };
        connect(this, &QsciScintillaBase::SCN_CHARADDED, this, [tell](int ch) { tell(kCharAdded, ch); });
        // The details of the change are dropped: the listener gets the code with ch 0.
        connect(this, &QsciScintillaBase::SCN_MODIFIED, this,
                [tell](int, int, const char*, int, int, int, int, int, int, int) { tell(kModified); });
        connect(this, &QsciScintillaBase::SCN_UPDATEUI, this, [tell](int) { tell(kUpdateUI); });
        connect(this, &QsciScintillaBase::SCN_MARGINCLICK, this, [tell](int, int, int) { tell(kMarginClick); });
        connect(this, &QsciScintillaBase::SCN_MARGINRIGHTCLICK, this,
                [tell](int, int, int) { tell(kMarginRightClick); });
        connect(this, &QsciScintillaBase::SCN_SAVEPOINTREACHED, this, [tell] { tell(kSavePointReached); });
        connect(this, &QsciScintillaBase::SCN_SAVEPOINTLEFT, this, [tell] { tell(kSavePointLeft); });
        connect(this, &QsciScintillaBase::SCN_MODIFYATTEMPTRO, this, [tell] { tell(kModifyAttemptRO); });
        connect(this, &QsciScintillaBase::SCN_STYLENEEDED, this, [tell](int) { tell(kStyleNeeded); });
        connect(this, &QsciScintillaBase::SCN_DOUBLECLICK, this, [tell](int, int, int) { tell(kDoubleClick); });
        connect(this, &QsciScintillaBase::SCN_NEEDSHOWN, this, [tell](int, int) { tell(kNeedShown); });
        connect(this, &QsciScintillaBase::SCN_DWELLSTART, this, [tell](int, int, int) { tell(kDwellStart); });
        connect(this, &QsciScintillaBase::SCN_DWELLEND, this, [tell](int, int, int) { tell(kDwellEnd); });
        connect(this, &QsciScintillaBase::SCN_ZOOM, this, [tell] { tell(kZoom); });
        connect(this, &QsciScintillaBase::SCN_HOTSPOTCLICK, this, [tell](int, int) { tell(kHotspotClick); });
        connect(this, &QsciScintillaBase::SCN_HOTSPOTDOUBLECLICK, this,
                [tell](int, int) { tell(kHotspotDoubleClick); });
        connect(this, &QsciScintillaBase::SCN_HOTSPOTRELEASECLICK, this,
                [tell](int, int) { tell(kHotspotReleaseClick); });
        connect(this, &QsciScintillaBase::SCN_CALLTIPCLICK, this, [tell](int) { tell(kCallTipClick); });
        connect(this, &QsciScintillaBase::SCN_INDICATORCLICK, this, [tell](int, int) { tell(kIndicatorClick); });
        connect(this, &QsciScintillaBase::SCN_INDICATORRELEASE, this,
                [tell](int, int) { tell(kIndicatorRelease); });
        connect(this, &QsciScintillaBase::SCN_AUTOCCANCELLED, this, [tell] { tell(kAutoCCancelled); });
        connect(this, &QsciScintillaBase::SCN_AUTOCCHARDELETED, this, [tell] { tell(kAutoCCharDeleted); });
        // The signal is overloaded, so qOverload has to name the argument list. The third argument
        // is the character passed on; the selected text is not.
        connect(this, qOverload<const char*, int, int, int>(&QsciScintillaBase::SCN_AUTOCSELECTION), this,
                [tell](const char*, int, int ch, int) { tell(kAutoCSelection, ch); });
        connect(this, qOverload<const char*, int, int, int, int>(&QsciScintillaBase::SCN_USERLISTSELECTION),
                this, [tell](const char*, int, int ch, int, int) { tell(kUserListSelection, ch); });
        connect(this, &QsciScintillaBase::SCN_FOCUSIN, this, [tell] { tell(kFocusIn); });
        connect(this, &QsciScintillaBase::SCN_FOCUSOUT, this, [tell] { tell(kFocusOut); });
    }

    ~ScriptEditor() override {
        // Tearing the component down may still emit: nobody listens any more.
        listener_ = nullptr;
    }

    QWidget* widget() override { return this; }
    long send(unsigned int message, std::uintptr_t w, std::intptr_t l) override {
        // The casts pick one overload of SendScintilla. Addresses survive them because long is as
        // wide as a pointer on 64-bit Linux.
        return SendScintilla(message, static_cast<unsigned long>(w), static_cast<long>(l));
    }
    void forget_listener() override { listener_ = nullptr; }

protected:
    // The component reports keys it did not use itself.
    void keyPressEvent(QKeyEvent* e) override {
        // The base class goes first because its handling decides whether the event ends up
        // accepted; asked earlier, isAccepted() would be true for a fresh event.
        QsciScintillaBase::keyPressEvent(e);
        // The event stays ignored, so Qt can still offer it to the parent widget.
        if (!e->isAccepted() && listener_) listener_->notified(*this, kKey, key_code(*e));
    }

private:
    // Borrowed, never deleted here; null means nobody is told.
    EditorListener* listener_;
};

class Component final : public vyr::editor::EditorComponent {
public:
    vyr::editor::Editor* create(QWidget* parent, EditorListener* listener) override {
        return new ScriptEditor(parent, listener);
    }
};

}  // namespace

// C linkage keeps the name unmangled, so it can be looked up as kComponentSymbol; default
// visibility exports it even when the build hides symbols.
extern "C" __attribute__((visibility("default"))) vyr::editor::EditorComponent* orrel_editor_component() {
    // Built on the first call and shared by later ones; the caller gets a pointer it does not own.
    static Component component;
    return &component;
}
