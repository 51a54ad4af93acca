#pragma once
// Free functions that the data modules, the search frames and the licence scan share:
// reopening datasets with new parameter values, ORDER BY handling, requerying while
// keeping the current row, report numbers, and small text utilities. None keeps state.

#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>
#include <vector>

class TQvDataSet;
class TQvCustomMSQuery;
class TQvMSTable;

// ---- datasets ----

// Closes each dataset in turn, sets its parameters and opens it again. paramNames holds
// one name (set to value) or several separated by ";" or "," (set to the elements of
// value, a list with one element per name). An error on the way gets "DataSet: " and
// the dataset's Name appended on a line of its own and propagates.
void ReopenWithParams(const std::vector<TQvDataSet*>& dataSets, const QString& paramNames,
                      const QVariant& value);
void ReopenWithParam(TQvDataSet& dataSet, const QString& paramName, const QVariant& value);

// Gives each query the ORDER BY list orderBy, unless its own list already says the same
// apart from blanks and case; a query that was open is opened again.
void ApplyOrderBy(const std::vector<TQvCustomMSQuery*>& dataSets, const QString& orderBy);
void ApplyOrderBy(TQvCustomMSQuery& query, const QString& orderBy);
// Sets the table's order fields (an open table is read again in the new order).
void ApplyOrderFields(TQvMSTable& table, const QString& fields);

// Closes the query, gives it newSQL when that is not empty, and opens it again when
// reopen is set or it was open, on the row with the UniqueKey it was on.
void RequeryKeepingPosition(TQvCustomMSQuery& query, bool reopen, const QString& newSQL = {});

// ---- ORDER BY texts: items separated by commas, each optionally ending in " ASC" or " DESC" ----

// Reverses the direction of one item: " DESC" becomes " ASC", " ASC" becomes " DESC"
// (both as upper-case words at the end), and an item without either gets " DESC".
QString ToggleSortDirection(const QString& column);
// The list upper-cased, every item's direction reversed, joined with ",".
QString ToggleOrderByDirections(const QString& orderBy);
// The item without its trailing " ASC" or " DESC" (in any case).
QString StripSortDirection(const QString& column);
// current upper-cased, followed by the items of added whose columns it does not hold yet.
QString MergeOrderBy(const QString& current, const QString& added);

// ---- report numbers: a prefix of one to four non-digits, two digits of the year, three
// letters of the record kind, then the sequence (any rest) ----

struct TReportNumber {
    QString Prefix;
    QString Year;
    QString Kind;
    QString Sequence;
};

// Everything before the first digit when that digit is the 2nd to 5th character; else empty.
QString ReportNumberPrefix(const QString& text);
bool IsReportNumber(const QString& text);
// The sequence part of a report number; empty when there is none or the text is no report number.
QString ReportNumberSequence(const QString& text);
// The parts of a report number; nothing when the text is no report number.
std::optional<TReportNumber> SplitReportNumber(const QString& text);
// A report number upper-cased with its sequence padded to six characters by zeros after
// its leading letters ("abc15xyz12" gives "ABC15XYZ000012"); any other text unchanged.
QString NormalizeReportNumber(const QString& text);

// ---- text utilities ----

// A height from its digits in feet and inches: "511" and "5-11" give 5'11", "6" gives 6'00".
QString FormatHeight(const QString& text);
// The number of positions at which subText starts in text; occurrences may overlap.
int CountOccurrences(const QString& subText, const QString& text);
// Sleeps for ticks of the old PC timer (1/18.2 second each).
void DelayTicks(int ticks);

enum class TCaseMode { None, Upper, Lower };

// Fills list with the pieces of text between the delimiter characters (two delimiters in a
// row give an empty piece, a delimiter at the very end none, an empty text no pieces);
// answers their number.
int SplitText(const QString& text, const QString& delimiters, QStringList& list, TCaseMode caseMode,
              bool trimItems);
QString JoinList(const QStringList& list, const QString& separator);
// The position of the first item equal to text without regard to case; -1 when there is none.
int IndexOfText(const QStringList& list, const QString& text);
