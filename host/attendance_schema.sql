-- The eight tables that the attendance module 035 reads, empty, as kq035 creates them for its demo
-- database: GBK texts, the columns the module reads (others may be added), and the indexes that
-- keep every statement of a month an index lookup. Every value is read as text.
-- The file is UTF-8:  mariadb --default-character-set=utf8mb4 DATABASE < schema.sql

-- Holiday periods, one row a period: the first and the last day, texts that read as dates
-- (2007-01-01, or 2007-02-16 12:00:00).
CREATE TABLE kqgl_xxrq (`id` INT AUTO_INCREMENT PRIMARY KEY, `假日开始时间` VARCHAR(64) NOT NULL DEFAULT '', `假日结束时间` VARCHAR(64) NOT NULL DEFAULT '') ENGINE=InnoDB DEFAULT CHARSET=gbk;

-- The employee ids that are exempt from clocking.
CREATE TABLE kqgl_mqry (`id` INT AUTO_INCREMENT PRIMARY KEY, `免签人员编号` VARCHAR(64) NOT NULL DEFAULT '', KEY (`免签人员编号`)) ENGINE=InnoDB DEFAULT CHARSET=gbk;

-- Punch-clock records, one row a punch: the employee, the time shaped YYYY-MM-DD HH:MM:SS, the
-- shift and the punch category (a 类别编号 of personmanage_sort).
CREATE TABLE kqgl_sxb (`id` INT AUTO_INCREMENT PRIMARY KEY, `员工编号` VARCHAR(64) NOT NULL DEFAULT '', `打卡时间` CHAR(19) NOT NULL, `班型编号` VARCHAR(64) NOT NULL DEFAULT '', `班型类别` VARCHAR(64) NOT NULL DEFAULT '', KEY employee_time (`员工编号`, `打卡时间`), KEY employee_category_time (`员工编号`, `班型类别`, `打卡时间`)) ENGINE=InnoDB DEFAULT CHARSET=gbk;

-- Each employee's standing shift, one row an employee.
CREATE TABLE kqgl_pdyy (`id` INT AUTO_INCREMENT PRIMARY KEY, `员工编号` VARCHAR(64) NOT NULL DEFAULT '', `班型编号` VARCHAR(64) NOT NULL DEFAULT '', KEY (`员工编号`)) ENGINE=InnoDB DEFAULT CHARSET=gbk;

-- Shifts: the working weekdays as digits (1 Sunday to 7 Saturday: 23456 is Monday to Friday) and
-- the punches expected, entries category,time joined by colons (1,8时30分:2,17时30分).
CREATE TABLE kqgl_bx (`id` VARCHAR(64) NOT NULL PRIMARY KEY, `工作日` VARCHAR(64) NOT NULL DEFAULT '', `班型内容` VARCHAR(255) NOT NULL DEFAULT '') ENGINE=InnoDB DEFAULT CHARSET=gbk;

-- The shared classification table: rows of 分类项 bxlb are the punch categories, whose remark is
-- 上班 (a later punch is late) or 下班 (an earlier punch is early).
CREATE TABLE personmanage_sort (`id` INT AUTO_INCREMENT PRIMARY KEY, `分类项` VARCHAR(64) NOT NULL DEFAULT '', `类别编号` VARCHAR(64) NOT NULL DEFAULT '', `类别备注` VARCHAR(64) NOT NULL DEFAULT '', KEY key_id (`分类项`, `类别编号`)) ENGINE=InnoDB DEFAULT CHARSET=gbk;

-- The full-attendance score, one row: a number such as 100.
CREATE TABLE kqgl_qqfs (`id` INT AUTO_INCREMENT PRIMARY KEY, `全勤分数` VARCHAR(64) NOT NULL DEFAULT '') ENGINE=InnoDB DEFAULT CHARSET=gbk;

-- Score rules: the kind (迟到, 早退 or 未打卡), the condition and the amount as expressions of the
-- count N that the server evaluates, and the sign (加 adds, anything else subtracts).
CREATE TABLE kqgl_fsgz (`id` INT AUTO_INCREMENT PRIMARY KEY, `类别名称` VARCHAR(64) NOT NULL DEFAULT '', `符号表达式` VARCHAR(255) NOT NULL DEFAULT '', `正负分` VARCHAR(64) NOT NULL DEFAULT '', `分数表达式` VARCHAR(255) NOT NULL DEFAULT '', KEY (`类别名称`)) ENGINE=InnoDB DEFAULT CHARSET=gbk;
