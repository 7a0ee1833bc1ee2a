#pragma once

#include <QDialog>
#include <QFont>
#include <QRect>
#include <map>

#include "ui/framework/window_resources.h"

namespace tavrenk {

// Converts dialog units to pixels with the metrics of a dialog font.
class DialogUnits {
 public:
  explicit DialogUnits(const QFont& font);
  QRect ToPixels(int x, int y, int width, int height) const;

 private:
  int baseWidth_;
  int baseHeight_;
};

// The font a template names. A "CE" face is its base face with the Central
// European code page; the base face covers those letters here, and the
// name of a face that is not installed would only find the default one.
QFont DialogFont(const DialogTemplate& dialogTemplate);

// A modal dialog whose controls are placed from a dialog template in dialog
// units, in template order, and found by identifier. A control with the
// group style starts a group; the radio buttons of a group exclude each
// other. OK ends the dialog with 1; Cancel, Esc and the close box with 2.
class TemplateDialog : public QDialog {
  Q_OBJECT

 public:
  TemplateDialog(QWidget* parent, const DialogTemplate& dialogTemplate);

  QWidget* Control(int id) const;

  // Runs the dialog modally and returns the identifier of the button that
  // ended it; a dialog hidden any other way counts as cancelled. It opens
  // with the focus on its first tab stop, an edit field's text selected.
  int Run();

  void accept() override;
  void reject() override;

 private:
  void FocusFirstTabStop();

  std::map<int, QWidget*> controls_;
};

}  // namespace tavrenk
