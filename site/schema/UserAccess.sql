-- Access levels: one level per person, suite, module and section ("FA" full access).

CREATE TABLE AccessV4 (
    PerNo     VARCHAR(10) NOT NULL,
    Suite     VARCHAR(20) NOT NULL,
    Module    VARCHAR(20) NOT NULL,
    Section   VARCHAR(20) NOT NULL,
    [Level]   VARCHAR(2) NOT NULL,
    UNIQUEKEY VARCHAR(22) NOT NULL
);
CREATE UNIQUE INDEX AccessV4_Level ON AccessV4 (PerNo, Suite, Module, Section);
CREATE UNIQUE INDEX AccessV4_UNIQUEKEY ON AccessV4 (UNIQUEKEY);
