#pragma once
// The buffers that a statement's parameters are bound to. Text that is all ASCII goes as
// varchar, so that SQL Server compares it with varchar columns without converting them;
// other text as nvarchar. Output parameters get buffers of their declared size.
//
// Drivers prepare a statement again after every new binding, so a marker keeps its
// binding from one execution to the next and only its buffer's contents change; it is
// bound anew only when a value no longer fits or changes its kind.

#include "data/SqlTypes.h"

#include <sql.h>
#include <sqlext.h>

#include <memory>
#include <vector>

class TOdbcParameters {
public:
    // Puts the values of params into the buffers bound to the statement's markers, in order.
    void Bind(SQLHSTMT statement, const std::vector<TParam*>& params);
    // Writes the values that output parameters came back with into params.
    void ReadOutputs(const std::vector<TParam*>& params) const;

private:
    struct TBinding {
        SQLSMALLINT Direction = SQL_PARAM_INPUT;
        SQLSMALLINT CType = SQL_C_WCHAR;
        SQLSMALLINT SqlType = SQL_VARCHAR;
        SQLULEN ColumnSize = 0;
        SQLSMALLINT Digits = 0;
        qsizetype Bytes = 0;  // the room the value needs
        bool operator==(const TBinding& other) const = default;
    };
    struct TBuffer {
        TBinding Binding;
        std::vector<char> Data;
        SQLLEN Indicator = 0;
    };

    static TBinding BindingFor(const TParam& param);
    static void Fill(TBuffer& buffer, const TParam& param);
    static QVariant OutputValue(const TBuffer& buffer, const TParam& param);

    // Each buffer stays where it is for as long as it is bound.
    std::vector<std::unique_ptr<TBuffer>> FBuffers;
};
