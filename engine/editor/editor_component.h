#pragma once
// What the engine and the editor module say to each other. The module (liborrel-editor.so)
// holds the editing component and links none of the engine's code; the engine reaches it
// through orrel_editor_component(), found with module_symbol() on the first editor.
#include <cstdint>

class QWidget;

namespace vyr::editor {

class Editor;

// Told by an editor about each of its notifications, with the component's own codes.
class EditorListener {
public:
    virtual void notified(Editor& from, int code, int ch) = 0;

protected:
    ~EditorListener() = default;
};

// One editor: a widget owned by its parent window (it goes when the window goes).
class Editor {
public:
    virtual QWidget* widget() = 0;
    // The component's message with its two parameters as the component takes them; the
    // caller has made sure that any parameter used as an address points at enough memory.
    virtual long send(unsigned int message, std::uintptr_t w, std::intptr_t l) = 0;
    // Stops notifications reaching the listener (the engine is going away first).
    virtual void forget_listener() = 0;

protected:
    ~Editor() = default;
};

class EditorComponent {
public:
    // A new visible editor inside `parent`, or nullptr when none can be made.
    virtual Editor* create(QWidget* parent, EditorListener* listener) = 0;

protected:
    ~EditorComponent() = default;
};

// The module's one entry point, an extern "C" function of this type.
using ComponentEntry = EditorComponent* (*)();
inline constexpr const char* kComponentSymbol = "orrel_editor_component";

}  // namespace vyr::editor
