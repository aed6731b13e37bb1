#pragma once
#include <QDialog>

namespace tallypad {

// "关于 计算器": the program's picture, name, version and makers, closed by 确定.
class AboutBox : public QDialog {
  Q_OBJECT

 public:
  explicit AboutBox(QWidget* parent = nullptr);

 protected:
  void showEvent(QShowEvent* event) override;
};

}  // namespace tallypad
