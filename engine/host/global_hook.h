#pragma once
// Application-wide input: the global mouse and key events every script window shares.
#include <QObject>

namespace vyr::gui {

class QtHost;

class GlobalHook : public QObject {
public:
    explicit GlobalHook(QtHost& host) : host_(host) {}
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QtHost& host_;
};

}  // namespace vyr::gui
