// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/field_checks.h"

#include <QLineEdit>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QStringList>
#include <cstdlib>
#include <algorithm>

#include "base/display_text.h"
#include "base/user_questions.h"

// Keeps a rule for each checked field of a dialog and applies it while typing and again on OK.
// Number() turns its limits into a pattern and a test and hands them to Text(), which sets the
// validator and tooltip and stores the rule. Check() collects what Problem() says of the fields
// into one message. The wording made here serves both the tooltip and that message.
QString AllowedRange(long low, long high, const QString& unit, bool zero_too) {
  QString text = zero_too ? QString("0 or a number from %1 to %2").arg(low).arg(high)
                          : QString("a number from %1 to %2").arg(low).arg(high);
  if (!unit.isEmpty()) text += " (" + unit + ")";
  return text;
}

void FieldChecks::Number(QLineEdit* field, const QString& label, long low, long high, const QString& unit,
                         bool zero_too) {
  // Digits only, no more of them than the largest value has; a minus only where negatives fit.
  const int digits = static_cast<int>(QString::number(std::max(std::labs(low), std::labs(high))).size());
  // For -5 to 120 this is "-?[0-9]{0,3}". It limits the length, not the value: 999 can be typed
  // and is refused by the test below.
  const QString pattern = QString(low < 0 ? "-?" : "") + QString("[0-9]{0,%1}").arg(digits);
  Text(field, label, pattern, AllowedRange(low, high, unit, zero_too), [low, high, zero_too](const QString& t) {
    bool ok = false;
    const long v = t.toLong(&ok);
    // toLong() clears ok for an empty or overflowing text, so an empty field fails even where 0 is
    // allowed.
    return ok && ((v >= low && v <= high) || (zero_too && v == 0));
  });
}

void FieldChecks::Text(QLineEdit* field, const QString& label, const QString& pattern, const QString& allowed,
                       std::function<bool(const QString&)> accepts) {
  if (!field) return;
  if (!pattern.isEmpty())
    field->setValidator(new QRegularExpressionValidator(
        QRegularExpression(pattern, QRegularExpression::CaseInsensitiveOption), field));
  field->setToolTip(label + ": " + allowed + ".");
  // The order of these calls sets the order of the message lines and which field gets the focus.
  rules_.append({field, label, allowed, std::move(accepts)});
}

QString FieldChecks::Problem(const QLineEdit* field) const {
  for (const Rule& r : rules_) {
    if (r.field != field) continue;
    if (!field->isEnabled()) return {};
    const QString text = field->text().trimmed();
    if (r.accepts(text)) return {};
    const QString shown = text.isEmpty() ? QString("An empty field") : "\"" + text + "\"";
    // Passing the three texts in one arg() call keeps a "%1" typed by the user from being replaced
    // in turn.
    return QString("%1: %2 is not allowed; it must be %3.").arg(r.label, shown, r.allowed);
  }
  return {};
}

bool FieldChecks::Check(const QString& caption) const {
  QStringList lines;
  QLineEdit* first = nullptr;
  for (const Rule& r : rules_) {
    // The QPointer turns null once its field is deleted; such a rule is passed over.
    if (!r.field) continue;
    const QString problem = Problem(r.field);
    if (problem.isEmpty()) continue;
    lines << problem;
    if (!first) first = r.field;
  }
  if (!first) return true;
  Ask().MessageBox(BytesFromDisplay(lines.join("\n")), BytesFromDisplay(caption), MB_OK, MB_ICONWARNING);
  first->setFocus();
  // With the text selected, the next typing replaces the bad value.
  first->selectAll();
  return false;
}

// Unreadable text gives 0, which looks like a real 0, so call Check() first.
long FieldChecks::Value(const QLineEdit* field) { return field->text().trimmed().toLong(); }
