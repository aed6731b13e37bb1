#pragma once
#include <cstdint>
#include <string_view>

#include "script/result.h"

namespace vyr {

class Engine;

// A family handler reads the statement from the engine's HeaderWords and ArgSlots.
using FamilyHandler = ResultText (*)(Engine&);

// Families in the order the dispatcher tries their words.
enum class Family : std::uint8_t {
    Value, Choice, For, If, DoEvent, Event, Function, Return, While, Time, Num, Draw, Var,
    Window, Str, Mouse, Rs232, Robot, Screen, Keyboard, Path, Browser, Sci, Menu, Disk, Http,
    Inet, Sound, Udp, Ftp, Extern, App, System, Vyr, Anim, Reg, Shortcut, InputBox, TreeView,
    Count
};

// The family named by a statement's first word, or Family::Count for any other word.
Family family_of(std::string_view word);

// Installs the families that need no host: values, control flow, events, variables.
void install_core_families(Engine& e);

}  // namespace vyr
