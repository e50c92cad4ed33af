// SPDX-License-Identifier: MIT
#ifndef TORVO_EXAMPLE_INVOICE_H
#define TORVO_EXAMPLE_INVOICE_H

#include <QtCore/qobject.h>
#include <QtCore/qstring.h>

/*
 * An object of the application. Templates read its properties by name
 * ({{ invoice.number }}, {{ invoice.paid }}) once it is in the context.
 */
class Invoice : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString number READ number CONSTANT)
    Q_PROPERTY(double total READ total CONSTANT)
    Q_PROPERTY(bool paid READ isPaid CONSTANT)

public:
    Invoice(const QString &number, double total, bool paid, QObject *parent = nullptr);

    [[nodiscard]] QString number() const { return m_number; }
    [[nodiscard]] double total() const { return m_total; }
    [[nodiscard]] bool isPaid() const { return m_paid; }

private:
    QString m_number;
    double m_total;
    bool m_paid;
};

#endif // TORVO_EXAMPLE_INVOICE_H
