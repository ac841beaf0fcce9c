#pragma once

#include "common/json_util.h"
#include "pos/management_records.h"
#include "pos/models.h"

#include <QList>

// The long lists of a stored workspace, restored row by row while its text was read, so that neither
// the whole text nor its whole tree is ever held. An engine restoring from them takes them over (the
// titles and documents it changes in place are the same objects), so they serve one restore only.
struct PosHistory {
    QList<SaleRecordPtr> sales;
    QList<PaymentReceipt> receipts;
    QList<CashClosing> closings;
    QList<CashMovement> movements;
    QList<SaleReturn> returns;
    bool taken = false;
};
struct ManagementHistory {
    QList<FiscalDocumentPtr> documents;
    QList<FinanceTitlePtr> titles;
    QList<json::object> stock, contacts, prints, audit;
    bool taken = false;
};
