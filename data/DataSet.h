#pragma once
// The cursor-based dataset that every dataset of the program shares: rows held in
// memory once opened (or read one at a time in forward-only mode), a current row,
// fields by name, and the browse/edit/insert cycle with post, cancel and delete.
// Descendants say where rows come from and what posting and deleting write.

#include "data/SqlTypes.h"

#include <QDateTime>
#include <QObject>
#include <QStringList>

#include <functional>
#include <memory>

enum class TDataSetState { Inactive, Browse, Edit, Insert };

class TDataSet;

class TField {
public:
    TField(TDataSet& dataSet, int index, TColumnInfo info);

    const QString& FieldName() const { return FInfo.Name; }
    TFieldType DataType() const { return FInfo.DataType; }
    int Size() const { return FInfo.Size; }
    int Index() const { return FIndex; }

    // The value of the current row (of the edit buffer while editing or inserting).
    QVariant Value() const;
    // Allowed only while editing or inserting.
    void SetValue(const QVariant& value);
    void Clear() { SetValue({}); }
    bool IsNull() const { return Value().isNull(); }

    // Null reads as the empty text, 0, false and the zero date.
    QString AsString() const;
    int AsInteger() const;
    qint64 AsLargeInt() const;
    bool AsBoolean() const;
    QDateTime AsDateTime() const;

private:
    TDataSet& FDataSet;
    int FIndex;
    TColumnInfo FInfo;
};

struct TLocateOptions {
    bool CaseInsensitive = false;
    bool PartialKey = false;
};

using TRow = std::vector<QVariant>;

class TDataSet : public QObject {
    Q_OBJECT

public:
    explicit TDataSet(QObject* parent = nullptr);
    ~TDataSet() override;

    QString Name;  // named in error messages

    void Open();
    void Close();
    bool Active() const { return FState != TDataSetState::Inactive; }
    TDataSetState State() const { return FState; }

    int FieldCount() const { return static_cast<int>(FFields.size()); }
    TField& Fields(int index) { return *FFields.at(index); }
    TField* FindField(const QString& name);
    // Fails with EDatabaseError when the dataset has no such field.
    TField& FieldByName(const QString& name);
    const std::vector<TColumnInfo>& Columns() const { return FColumns; }

    void First();
    void Last();
    void Next();
    void Prior();
    bool Eof() const { return FEof; }
    bool Bof() const { return FBof; }
    bool IsEmpty() const;
    // -1 while forward-only.
    int RecordCount() const { return FUniDirectional ? -1 : static_cast<int>(FRows.size()); }
    // The current row's position from 0; -1 when there is none.
    int RecNo() const { return FCurrent; }
    void SetRecNo(int row);
    // Moves to the first row whose fields (names separated by ";") hold the values
    // (one value, or a list with one per field); the row stays put when none does.
    bool Locate(const QString& keyFields, const QVariant& keyValues, TLocateOptions options = {});

    void Edit();
    void Insert();
    void Append();
    void Post();
    void Cancel();
    void Delete();
    // Posts a pending edit or insert.
    void CheckBrowseMode();

    // While disabled, views are not told about moves and changes; enabling tells them once.
    void DisableControls();
    void EnableControls();
    bool ControlsDisabled() const { return FDisableCount > 0; }

    // Forward-only: rows are read one at a time and not kept; only First (before moving) and Next work.
    bool UniDirectional() const { return FUniDirectional; }
    void SetUniDirectional(bool value);

    // The value of any row, for views; while editing, the current row shows the edit buffer.
    QVariant Cell(int row, int field) const;

    std::function<void(TDataSet&)> AfterInsert;
    std::function<void(TDataSet&)> BeforePost;
    std::function<void(TDataSet&)> AfterScroll;

Q_SIGNALS:
    // Rows or columns changed as a whole (open, close, re-read, controls enabled again).
    void DataReset();
    void RowChanged(int row);
    void RowInserted(int row);
    void RowRemoved(int row);
    void CurrentChanged(int row);
    void StateChanged();

protected:
    // Opens the source of rows and answers its columns; FetchRow then reads them. The source
    // is closed once every row is read, or at Close while forward-only.
    virtual std::vector<TColumnInfo> OpenCursor() = 0;
    virtual bool FetchRow(TRow& row) = 0;
    virtual void CloseCursor() {}

    // Steps of the edit cycle that descendants extend (database writes, record locks).
    virtual void InternalEdit() {}
    virtual void InternalPost(bool inserting, const TRow& oldRow, const TRow& newRow,
                              const std::vector<bool>& modified);
    virtual void InternalCancel(bool wasEditing);
    virtual void InternalDelete(const TRow& row);
    virtual void InternalClose() {}

    const TRow* CurrentRow() const;
    const std::vector<TRow>& Rows() const { return FRows; }
    // Removes every row of the open dataset.
    void ClearRows();
    // Replaces the values of the current row (a refresh from the database).
    void RefreshCurrentRow(const TRow& values);
    void CheckActive() const;
    [[noreturn]] void Fail(const QString& message) const;

private:
    friend class TField;
    QVariant FieldValue(int field) const;
    void SetFieldValue(int field, const QVariant& value);
    void SetCurrent(int row);
    void StartInsert(int position);
    void SetState(TDataSetState state);
    void CheckBidirectional() const;

    TDataSetState FState = TDataSetState::Inactive;
    std::vector<TColumnInfo> FColumns;
    std::vector<std::unique_ptr<TField>> FFields;
    std::vector<TRow> FRows;
    int FCurrent = -1;
    bool FEof = true;
    bool FBof = true;
    bool FUniDirectional = false;
    TRow FBuffer;                 // the edit buffer
    std::vector<bool> FModified;  // fields set in the edit buffer
    int FInsertPosition = -1;
    int FDisableCount = 0;
};
