/*
 * Holds the form's layout and wiring as constant tables: where each control sits, what it shows,
 * and which Calculator text, Field or Action it stands for. The window walks the tables through
 * the span functions to create its widgets, so moving or rewiring a control means editing a row
 * here. The arrays live for the whole run, which keeps the spans valid.
 */
#include "twinsum/form/control_table.h"

namespace twinsum {
namespace {

// Each position is left, top, width, height in twips: {120, 120, 1095, 255} becomes 8, 8, 73, 17
// in pixels.
constexpr StaticLabelDef kStaticLabels[] = {
    {"Label4", {120, 120, 1095, 255}, "现在时刻是:"},
    {"Label7", {1680, 120, 255, 255}, "年"},
    {"Label9", {2160, 120, 255, 255}, "月"},
    {"Label14", {2640, 120, 255, 255}, "号"},
    {"Label10", {2880, 120, 375, 255}, "星期"},
    {"Label1", {480, 480, 735, 255}, "第一个数"},
    {"Label2", {2280, 480, 735, 255}, "第二个数"},
    {"Label3", {4200, 480, 735, 255}, "计算结果"},
    {"Label5", {240, 2280, 1815, 255}, "单个数的转换计算→"},
};

// The third column is a getter that the window calls again at each refresh. The time_text row is
// also recognised by its getter, to find the label the timer updates.
constexpr LiveLabelDef kLiveLabels[] = {
    {"Label6", {1200, 120, 375, 255}, &Calculator::year_text, false},
    {"Label8", {1920, 120, 255, 255}, &Calculator::month_text, false},
    {"Label13", {2400, 120, 255, 255}, &Calculator::day_text, false},
    {"Label11", {3240, 120, 255, 255}, &Calculator::weekday_text, false},
    {"Label12", {3480, 120, 1215, 255}, &Calculator::time_text, false},
    {"result", {3720, 720, 1695, 495}, &Calculator::result, true},
    {"result1", {3720, 2160, 1695, 495}, &Calculator::single_result, true},
};

// Row order matters: Qt's default Tab order follows widget creation, so the focus goes from first
// to second to single.
constexpr TextBoxDef kTextBoxes[] = {
    {"Text1", {240, 720, 1455, 495}, Field::First},
    {"Text2", {2040, 720, 1335, 495}, Field::Second},
    {"Text3", {2040, 2160, 1335, 495}, Field::Single},
};

constexpr ButtonDef kButtons[] = {
    {"Command1", {240, 1440, 1215, 495}, "+", Action::Add},
    {"Command2", {1560, 1440, 1215, 495}, "-", Action::Subtract},
    {"Command3", {2880, 1440, 1215, 495}, "*", Action::Multiply},
    {"Command4", {4200, 1440, 1215, 495}, "/", Action::Divide},
    {"Command5", {240, 2880, 1215, 495}, "sin", Action::Sine},
    {"Command8", {1560, 2880, 1215, 495}, "cos", Action::Cosine},
    {"Command9", {2880, 2880, 1215, 495}, "tan", Action::Tangent},
    {"Command10", {4200, 2880, 1215, 495}, "平方", Action::Square},
    {"Command11", {240, 3600, 1215, 495}, "开方", Action::SquareRoot},
    {"Command12", {1560, 3600, 1215, 495}, "1/x", Action::Reciprocal},
    {"Command6", {2880, 3600, 1215, 495}, "数据重置", Action::Reset},
    {"Command7", {4200, 3600, 1215, 495}, "退出", Action::Exit},
};

// Rows of one menu must stay together. The window opens a new menu whenever the title changes, so
// a 文件 row placed last would create a second 文件 menu.
constexpr MenuItemDef kMenuItems[] = {
    {"文件", "mnuExit", "退出计算器", "Ctrl+Q", Action::Exit},
    {"关于", "mnuHelp", "帮助", "F1", Action::Help},
    {"关于", "mnuAbout", "关于计算器", "Ctrl+O", Action::About},
};

} // namespace

std::span<const StaticLabelDef> static_labels() {
    return kStaticLabels;
}
std::span<const LiveLabelDef> live_labels() {
    return kLiveLabels;
}
std::span<const TextBoxDef> text_boxes() {
    return kTextBoxes;
}
std::span<const ButtonDef> buttons() {
    return kButtons;
}
std::span<const MenuItemDef> menu_items() {
    return kMenuItems;
}

} // namespace twinsum
