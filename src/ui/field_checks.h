// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QList>
#include <QPointer>
#include <QString>
#include <functional>

class QLineEdit;

// The fields of one dialog that hold numbers or other checked texts. Each field gets a validator,
// so that what cannot become acceptable is not typed at all, and a tooltip saying what is
// allowed. On OK, Check() names every field that is not acceptable in the words of its label,
// puts the focus on the first, and nothing of the dialog should then be stored.
class FieldChecks {
 public:
  // A number field: `low` to `high`, and 0 as well when `zero_too`; `unit` as shown beside it.
  void Number(QLineEdit* field, const QString& label, long low, long high, const QString& unit = {},
              bool zero_too = false);
  // Any other text: `accepts` decides, `allowed` says what is allowed ("a time as hh:mm mm-dd-yy").
  // `pattern` (a regular expression for the validator) keeps out characters that can never fit.
  void Text(QLineEdit* field, const QString& label, const QString& pattern, const QString& allowed,
            std::function<bool(const QString&)> accepts);

  // Whether every enabled field is acceptable. Otherwise one message box with `caption` lists
  // the bad fields and the focus goes to the first of them.
  bool Check(const QString& caption) const;
  // "" when the field is acceptable (or disabled), else its line of the message.
  QString Problem(const QLineEdit* field) const;
  // The number in a field that passed Check().
  static long Value(const QLineEdit* field);

 private:
  struct Rule {
    QPointer<QLineEdit> field;
    QString label;
    QString allowed;
    std::function<bool(const QString&)> accepts;
  };
  QList<Rule> rules_;
};

// "from 0 to 255", "0 or from 5 to 60000", with the unit after it.
QString AllowedRange(long low, long high, const QString& unit, bool zero_too);
