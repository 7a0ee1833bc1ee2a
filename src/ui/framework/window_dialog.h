#pragma once

#include <QDialog>
#include <QFont>
#include <QRect>
#include <QString>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "ui/framework/window_resources.h"

class QButtonGroup;

namespace tavrenk {

// Where a dialog's bound controls keep their values, one field per control
// in binding order: a word for a radio button (1 checked, 0 not), a text
// for an edit field.
class TransferBuffer {
 public:
  TransferBuffer& Word(std::uint16_t& word);
  TransferBuffer& Text(std::string& text);

 private:
  friend class Dialog;
  using Field = std::variant<std::uint16_t*, std::string*>;
  std::vector<Field> fields_;
};

enum class TransferDirection { kSetData, kGetData };

// Converts dialog units to pixels with the metrics of a dialog font.
class DialogUnits {
 public:
  explicit DialogUnits(const QFont& font);
  QRect ToPixels(int x, int y, int width, int height) const;
  int BaseWidth() const { return baseWidth_; }
  int BaseHeight() const { return baseHeight_; }

 private:
  int baseWidth_;
  int baseHeight_;
};

// The font a template names. A "CE" face is its base face with the Central
// European code page; the base face covers those letters here, and the
// name of a face that is not installed would only find the default one.
QFont DialogFont(const DialogTemplate& dialogTemplate);

// A modal dialog made from a named template: its controls are placed in
// dialog units and found by identifier; controls bound in order exchange
// their values with a transfer buffer. OK (1) by default copies the bound
// controls into the buffer and ends the dialog with 1; Cancel (2), Esc and
// the close box end it with 2 and copy nothing.
class Dialog : public QDialog {
  Q_OBJECT

 public:
  Dialog(QWidget* parent, const ResourceModule& resources, std::string_view templateName);
  ~Dialog() override;

  // False when the template was not found: the dialog cannot be shown.
  bool Valid() const { return valid_; }
  const std::string& TemplateName() const { return templateName_; }

  void BindRadioButton(int id);
  // The edit takes at most textLength - 1 characters (the buffer's NUL).
  void BindEdit(int id, int textLength);
  void SetTransferBuffer(TransferBuffer buffer);
  void TransferData(TransferDirection direction);

  QWidget* Control(int id) const;
  // The control's text, cut to bufferSize - 1 characters.
  QString ControlText(int id, int bufferSize) const;

  using CommandHandler = std::function<void()>;
  // Handlers by control identifier, for buttons the dialog answers itself.
  void BindCommand(int id, CommandHandler handler);
  void EndDialog(int result);

 protected:
  virtual void Ok();
  virtual void Cancel();

  void reject() override;
  void accept() override;

 private:
  void Build(const DialogTemplate& dialogTemplate);
  void ControlCommand(int id);

  struct Binding {
    int id;
    enum class Kind { kRadioButton, kEdit } kind;
  };

  bool valid_ = false;
  std::string templateName_;
  std::map<int, QWidget*> controls_;
  std::vector<std::unique_ptr<QButtonGroup>> radioGroups_;
  std::vector<Binding> bindings_;
  TransferBuffer buffer_;
  std::map<int, CommandHandler> commands_;
};

// The modal-dialog operation: fills the controls from the transfer buffer,
// runs the dialog and returns the identifier of the button that ended it,
// 2 when it cannot be shown. The dialog is destroyed afterwards.
int ExecDialog(std::unique_ptr<Dialog> dialog);

}  // namespace tavrenk
