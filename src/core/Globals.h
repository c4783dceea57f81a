#pragma once

#include <QString>

// Program-wide state that every form reads: the logged-in user, the settings loaded at connect,
// the display formats and the values one form hands to the next. Texts start empty, numbers zero.
namespace core {

// Log-in
inline QString sLoginUser_id;
inline QString sLoginOrg_id;
inline int iLoginSeek_cost = 0;
inline QString sVersionText;

// Language and hand-over between forms
inline int iGBMode = 0;
inline QString sPrintBillID;
inline QString sSourceType;
inline QString sSourceID;
/// How document forms identify a typed code: 0 code, 1 second code, 2 barcode, 3 any of them.
inline int iProdCodeKind = 3;

// Settings loaded at every connect
inline int iCost_rule = 0;
inline int iCost_dot = 0;
inline int iPrice_dot = 0;
inline int iIn_sumkind = 0;
inline int iSal_sumkind = 0;
inline double fIn_tax = 0;
inline double fSal_tax = 0;
inline double fRate_of_Point = 0;
inline int iPoint_Open = 0;
inline int iIn_totdot = 0;
inline int iSal_totdot = 0;
inline int iAccount_amtdot = 0;
/// The firm's own currency, that of its books (setting main_money_id).
inline QString sMain_money_id;
inline QString sIn_money_id;
inline QString sSal_money_id;
inline QString sMain_stockid;
inline int iSal_taxflag = 0;
inline int iIn_taxflag = 0;
inline QString sMain_departid;
inline int iIn_inquiry_price = 0;
inline int iBarcode_rule = 0;
inline QString sAccounts_receivable;
inline QString sUnearned_sales_revenue;
inline QString sNotes_receivable;
inline QString sSales_return;
inline QString sSales_tax_payable;
inline QString sSales_discounts_and_allowances;
inline QString sAccounts_payable;
inline QString sPrepayment_for_purchases;
inline QString sNotes_payable;
inline QString sPurchase_returns;
inline QString sPrepaid_sales_tax;
inline QString sPurchase_discounts_and_allowances;
inline QString sCash;
inline QString sSales_revenue;
inline QString sPurchases;
inline QString sInventories;
inline QString sCash_in_banks;
inline QString sBank_loan;
inline int iV_name_modify = 0;
inline int iAcc_subject_auto = 0;
inline int iInventories_type = 0;
inline QString sCost_of_sales;
inline int iSal_lower_nowqty = 0;
inline int iSal_lower_safeqty = 0;
inline QString sCorp_title;
inline QString sCorp_addr;
inline QString sCorp_tel;
inline QString sCorp_fax;
inline QString sCorp_email;
inline QString sCorp_idno;
inline QString sAccount_id_cash;

// Display formats chosen at connect
inline QString sPriceFormat;
inline QString sCostFormat;
inline QString sAmtFormat;
inline QString sSalTotFormat;
inline QString sRateFormat;

/// Clears every text variable and zeroes the numbers (program end, and between tests).
void resetGlobals();

/// The program's title for the log-in and main window: the company title in brackets after it,
/// nothing after it while the title is empty.
QString programTitle();

} // namespace core
