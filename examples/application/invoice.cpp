// SPDX-License-Identifier: MIT
#include "invoice.h"

// Keeps the three values as given; a parent, when set, owns the invoice as with any QObject.
Invoice::Invoice(const QString &number, double total, bool paid, QObject *parent)
    : QObject(parent)
    , m_number(number)
    , m_total(total)
    , m_paid(paid)
{
}
