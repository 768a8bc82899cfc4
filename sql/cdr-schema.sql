-- Base set of tables of the call database "cdr".
-- Run on an empty database created with the cp1251 character set. The programs
-- only add the columns, the room table and the indexes of their upgrade steps,
-- all of which this script already creates.

-- Raw call records, written by the collector
CREATE TABLE ats_cdr (
  id_cdr INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  ats_name VARCHAR(40) NOT NULL DEFAULT "",
  ats_DateTime DATETIME NOT NULL DEFAULT "0000-00-00 00:00:00",
  curr_DateTime DATETIME NOT NULL DEFAULT "0000-00-00 00:00:00",
  IntNumb INT NOT NULL DEFAULT "0",
  LineNumb VARCHAR(25) NOT NULL DEFAULT "",
  tarPlan INT NOT NULL DEFAULT "1",
  CallNumb VARCHAR(25) NOT NULL DEFAULT "",
  IncomingMark VARCHAR(10) NOT NULL DEFAULT "",
  secFromATS INT NOT NULL DEFAULT "0",
  SpeakTimeSec INT NOT NULL DEFAULT "0",
  SpeakTimeMin TIME NOT NULL DEFAULT "00:00:00",
  accountCode VARCHAR(10) NOT NULL DEFAULT "",
  ats_money DOUBLE NOT NULL DEFAULT "0",
  trimSec INT NOT NULL DEFAULT "0",
  disa_sec DOUBLE NOT NULL DEFAULT "0",
  idTemplate INT NOT NULL DEFAULT "0",
  -- the extension as the PBX printed it ("*123", "C-05"); IntNumb holds its digits
  IntNumbText VARCHAR(10) NOT NULL DEFAULT "",
  -- the number the caller dialled to reach the PBX (DDI/DID), kept apart from the caller's number
  DdiNumb VARCHAR(25) NOT NULL DEFAULT "",
  INDEX dt_ext (ats_DateTime, IntNumb),
  -- one row per call: the columns the collector's duplicate test compares, so that two
  -- collectors (or two nodes of a cluster) cannot both store the same line
  UNIQUE KEY call_once (ats_DateTime, IntNumb, secFromATS, CallNumb, IncomingMark)
) ENGINE=InnoDB DEFAULT CHARSET=cp1251;

-- Working call table: imported, bound and rated calls
CREATE TABLE ats_phone (
  id_phone INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  ats_name VARCHAR(40) NOT NULL DEFAULT "",
  ats_DateTime DATETIME NOT NULL DEFAULT "0000-00-00 00:00:00",
  curr_DateTime DATETIME NOT NULL DEFAULT "0000-00-00 00:00:00",
  IntNumb INT NOT NULL DEFAULT "0",
  LineNumb VARCHAR(25) NOT NULL DEFAULT "0",
  Line_Numb_orig VARCHAR(25) NOT NULL DEFAULT "",
  tarPlan INT NOT NULL DEFAULT "1",
  CallNumb VARCHAR(25) NOT NULL DEFAULT "0",
  Direction VARCHAR(80) NOT NULL DEFAULT "",
  owner_ext INT NOT NULL DEFAULT "0",
  org INT NOT NULL DEFAULT "0",
  departm INT NOT NULL DEFAULT "0",
  division INT NOT NULL DEFAULT "0",
  doljnost INT NOT NULL DEFAULT "0",
  id_room INT NOT NULL DEFAULT "0",
  IncomingMark VARCHAR(10) NOT NULL DEFAULT "",
  SpeakTimeSec INT NOT NULL DEFAULT "0",
  SpeakTimeMin TIME NOT NULL DEFAULT "00:00:00",
  accountCode VARCHAR(10) NOT NULL DEFAULT "0",
  ring_money DOUBLE NOT NULL DEFAULT "0",
  moneyTarif DOUBLE NOT NULL DEFAULT "0",
  DTarification DATETIME NOT NULL DEFAULT "0000-00-00 00:00:00",
  isMobile TINYINT NOT NULL DEFAULT "0",
  isHolyday TINYINT NOT NULL DEFAULT "0",
  trimSec INT(5) NOT NULL DEFAULT "0",
  idTemplate INT NOT NULL DEFAULT "0",
  id_ats_cdr INT NOT NULL DEFAULT "0",
  id_mask INT NOT NULL DEFAULT "0",
  disa_sec DOUBLE NOT NULL DEFAULT "0",
  INDEX (owner_ext),
  INDEX (division),
  INDEX (departm),
  INDEX (id_ats_cdr),
  INDEX (id_mask),
  INDEX (ats_DateTime),
  INDEX (id_room),
  -- the import binds the calls of an internal number, an organisation or a position
  INDEX IntNumb (IntNumb),
  INDEX org (org),
  INDEX doljnost (doljnost),
  -- the call list of a period: every column its joins, conditions and seconds footer read,
  -- so counting and ordering a month never touch the rows themselves (the money is left
  -- out: the rating rewrites it on every call)
  INDEX call_list (ats_DateTime, org, departm, division, owner_ext, id_room, doljnost, tarPlan, id_mask, SpeakTimeSec)
) ENGINE=InnoDB DEFAULT CHARSET=cp1251;

-- PBX templates: positions "start,length" of the fields in a PBX line
CREATE TABLE ats_template (
  id INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  ats_name VARCHAR(40) NOT NULL DEFAULT "",
  ats_Date VARCHAR(10) NOT NULL DEFAULT "0,0",
  ats_Time VARCHAR(10) NOT NULL DEFAULT "0,0",
  IntNumb VARCHAR(10) NOT NULL DEFAULT "0,0",
  LineNumb VARCHAR(10) NOT NULL DEFAULT "0,0",
  CallNumb VARCHAR(10) NOT NULL DEFAULT "0,0",
  IncomingMark VARCHAR(10) NOT NULL DEFAULT "0,0",
  SpeakTime VARCHAR(10) NOT NULL DEFAULT "0,0",
  accountCode VARCHAR(10) NOT NULL DEFAULT "0,0",
  ats_money VARCHAR(10) NOT NULL DEFAULT "0,0",
  trimSec INT NOT NULL DEFAULT "0",
  current TINYINT NOT NULL DEFAULT "0",
  disa_sec VARCHAR(10) NOT NULL DEFAULT "0,0",
  clip VARCHAR(10) NOT NULL DEFAULT "0,0",
  -- comma-separated marks of incoming, outgoing and DDI calls; empty: the collector's incoming mark
  IncomingMarks VARCHAR(100) NOT NULL DEFAULT "",
  OutgoingMarks VARCHAR(100) NOT NULL DEFAULT "",
  DdiMarks VARCHAR(100) NOT NULL DEFAULT "",
  -- the PBX's date format (the collector's indexes, 5 "DD.MM" and 6 "MM.DD" without a year); -1: the collector's setting
  DateFormat INT NOT NULL DEFAULT "-1",
  -- the shortest record the PBX sends
  MinLineLength INT NOT NULL DEFAULT "60",
  -- 1: the PBX prints the time the call ended; the call's start is that time less its duration
  TimeIsEnd TINYINT NOT NULL DEFAULT "0",
  -- 0: fixed columns ("start,length"); 1: a delimited record, each position a field number ("6", or "6/4": outgoing/incoming)
  RecordKind TINYINT NOT NULL DEFAULT "0",
  -- the separator of a delimited record: one character, or TAB
  FieldSeparator VARCHAR(10) NOT NULL DEFAULT ",",
  -- the direction of a delimited record: 0 by the marks in the mark field, 1 by which field holds an internal number
  DirectionRule TINYINT NOT NULL DEFAULT "0",
  -- the length of an internal number, "min-max" digits
  InternalDigits VARCHAR(10) NOT NULL DEFAULT ""
) ENGINE=InnoDB DEFAULT CHARSET=cp1251;

-- PBX lines: external number and tariff plan of each trunk
CREATE TABLE ats_num_conversion (
  id INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  n_line VARCHAR(25) NOT NULL DEFAULT "",
  n_number VARCHAR(25) NOT NULL DEFAULT "",
  Descr VARCHAR(150) NOT NULL DEFAULT "",
  tarPlan INT NOT NULL DEFAULT "1",
  UNIQUE KEY n_line (n_line)
) ENGINE=InnoDB DEFAULT CHARSET=cp1251;

-- Tariff plans
CREATE TABLE ats_tarplan (
  idPlan INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  NameTarPlan VARCHAR(50) NOT NULL DEFAULT "",
  PrimTarPlan VARCHAR(150) NOT NULL DEFAULT ""
) ENGINE=InnoDB DEFAULT CHARSET=cp1251;

-- Dialling codes (directions) with their tariffs, per plan
CREATE TABLE phonemask (
  idMask BIGINT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  tarPlan INT NOT NULL DEFAULT "1",
  mask VARCHAR(25) NOT NULL DEFAULT "",
  pDirection VARCHAR(80) NOT NULL DEFAULT "",
  kontrol INT NOT NULL DEFAULT "0",
  costDay DOUBLE NOT NULL DEFAULT "0",
  costNight DOUBLE NOT NULL DEFAULT "0",
  costMestDay DOUBLE NOT NULL DEFAULT "0",
  costMestNight DOUBLE NOT NULL DEFAULT "0",
  time1_tar1 TIME NOT NULL DEFAULT "08:00:00",
  time2_tar1 TIME NOT NULL DEFAULT "20:00:00",
  time1_tar2 TIME NOT NULL DEFAULT "20:00:00",
  time2_tar2 TIME NOT NULL DEFAULT "08:00:00",
  lgotaVyh INT NOT NULL DEFAULT "0",
  isMobile SMALLINT NOT NULL DEFAULT "0",
  nds DOUBLE NOT NULL DEFAULT "0",
  nadb_50_ot_1_min DOUBLE NOT NULL DEFAULT "0",
  formula VARCHAR(255) NOT NULL DEFAULT "((Cena/60)*sec+(cenaMestn/60)*sec+(Cena/2))*1.2",
  id_zone INTEGER NOT NULL DEFAULT "0",
  INDEX plan_mask (tarPlan, mask)
) ENGINE=InnoDB DEFAULT CHARSET=cp1251;

-- Tariff zones
CREATE TABLE zone (
  id INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  name VARCHAR(100) NOT NULL DEFAULT ""
) ENGINE=InnoDB DEFAULT CHARSET=cp1251;

-- Public holidays
CREATE TABLE holidays (
  id_holiday INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  data_hol DATE NOT NULL DEFAULT "0000-00-00",
  descr_hol VARCHAR(100) NULL DEFAULT "Название праздника",
  INDEX (data_hol)
) ENGINE=InnoDB DEFAULT CHARSET=cp1251;

-- Numbers highlighted in the call list
CREATE TABLE ats_blacklist (
  id INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  blackNum VARCHAR(25) NOT NULL DEFAULT "",
  descr VARCHAR(150) NOT NULL DEFAULT ""
) ENGINE=InnoDB DEFAULT CHARSET=cp1251;

-- Employees, one per internal number; also the users of the administration program
CREATE TABLE ats_people (
  id_people INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  createPeople DATETIME NOT NULL DEFAULT "0000-00-00 00:00:00",
  name VARCHAR(60) NOT NULL DEFAULT "",
  ext INT NOT NULL DEFAULT "0",
  org INT NOT NULL DEFAULT "0",
  departm INT NOT NULL DEFAULT "0",
  division INT NOT NULL DEFAULT "0",
  doljnost INT NOT NULL DEFAULT "0",
  id_room INT NOT NULL DEFAULT "0",
  accCode VARCHAR(10) NOT NULL DEFAULT "",
  pwd VARCHAR(255) NOT NULL DEFAULT "",
  isAdmin INT(1) NOT NULL DEFAULT "0",
  alowLogin TINYINT NOT NULL DEFAULT "0",
  markaTa INT NOT NULL DEFAULT "0",
  portAts VARCHAR(25) NOT NULL DEFAULT "",
  prim VARCHAR(255) NOT NULL DEFAULT "",
  image MEDIUMBLOB NULL,
  INDEX (division),
  INDEX (departm),
  INDEX (ext),
  INDEX (id_room)
) ENGINE=InnoDB DEFAULT CHARSET=cp1251;

-- Organisations
CREATE TABLE ats_org (
  id INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  NameOrg VARCHAR(150) NOT NULL DEFAULT "",
  dateCreate DATETIME NOT NULL DEFAULT "0000-00-00 00:00:00",
  current TINYINT NOT NULL DEFAULT "0",
  enabled TINYINT NOT NULL DEFAULT "1"
) ENGINE=InnoDB DEFAULT CHARSET=cp1251;

-- Departments
CREATE TABLE ats_departm (
  id_dep INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  createDepartm DATETIME NOT NULL DEFAULT "0000-00-00 00:00:00",
  name VARCHAR(70) NOT NULL DEFAULT "",
  enabled INT(1) NOT NULL DEFAULT "1"
) ENGINE=InnoDB DEFAULT CHARSET=cp1251;

-- Divisions (sections) of departments
CREATE TABLE ats_division (
  id_div INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  createDiv DATETIME NOT NULL DEFAULT "0000-00-00 00:00:00",
  name VARCHAR(70) NOT NULL DEFAULT "",
  departm INT NOT NULL DEFAULT "0",
  enabled INT(1) NOT NULL DEFAULT "1",
  INDEX (departm)
) ENGINE=InnoDB DEFAULT CHARSET=cp1251;

-- Positions
CREATE TABLE ats_doljnost (
  idDolj INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  name VARCHAR(70) NOT NULL DEFAULT "",
  enabled TINYINT NOT NULL DEFAULT "1"
) ENGINE=InnoDB DEFAULT CHARSET=cp1251;

-- Rooms (locations)
CREATE TABLE room (
  id INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  name VARCHAR(100) NULL
) ENGINE=InnoDB DEFAULT CHARSET=cp1251;

-- The owning firm's details for report headers (one row)
CREATE TABLE ats_firm (
  id_firm INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  f_name VARCHAR(150) NULL DEFAULT "Название организации",
  f_address_post VARCHAR(60) NULL DEFAULT "",
  f_address_yur VARCHAR(60) NULL DEFAULT "",
  f_phone VARCHAR(60) NULL DEFAULT "",
  f_fax VARCHAR(60) NULL DEFAULT "",
  f_phone_mob VARCHAR(60) NULL DEFAULT "",
  f_e_mail VARCHAR(30) NULL DEFAULT "",
  f_www VARCHAR(60) NULL DEFAULT "",
  f_bank_name VARCHAR(60) NULL DEFAULT "",
  f_bank_addr VARCHAR(60) NULL DEFAULT "",
  f_rs VARCHAR(30) NULL DEFAULT "",
  f_bkod VARCHAR(30) NULL DEFAULT "",
  f_unn VARCHAR(30) NULL DEFAULT "",
  f_okpo VARCHAR(30) NULL DEFAULT "",
  f_mfo VARCHAR(30) NULL DEFAULT "",
  f_fio_bux VARCHAR(60) NULL DEFAULT "",
  f_fio_dir VARCHAR(60) NULL DEFAULT "Директор",
  f_ats_admin VARCHAR(100) NULL DEFAULT ""
) ENGINE=InnoDB DEFAULT CHARSET=cp1251;

-- Equipment types
CREATE TABLE typeeq (
  id INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  typeName VARCHAR(100) NOT NULL DEFAULT ""
) ENGINE=InnoDB DEFAULT CHARSET=cp1251;

-- Equipment in the warehouse
CREATE TABLE scladeq (
  id INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  name VARCHAR(100) NOT NULL DEFAULT "",
  serNo VARCHAR(50) NOT NULL DEFAULT "",
  markaEq VARCHAR(100) NOT NULL DEFAULT "",
  typeEq INT NOT NULL DEFAULT "0",
  isPhone TINYINT NOT NULL DEFAULT "0",
  dataIn DATE NULL,
  dataOut DATE NULL,
  inFrom VARCHAR(100) NOT NULL DEFAULT "",
  color VARCHAR(50) NOT NULL DEFAULT "",
  cost DOUBLE NOT NULL DEFAULT "0",
  nakladn VARCHAR(50) NOT NULL DEFAULT "",
  prim VARCHAR(255) NOT NULL DEFAULT ""
) ENGINE=InnoDB DEFAULT CHARSET=cp1251;

-- Equipment issued to employees
CREATE TABLE equipment_sotr (
  idEq INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  idSotr INT NOT NULL DEFAULT "0",
  Equipment VARCHAR(100) NOT NULL DEFAULT "",
  dateVydachi DATE NULL,
  dateSdachi DATE NULL,
  serNomer VARCHAR(50) NOT NULL DEFAULT "",
  idSklad INT NOT NULL DEFAULT "0",
  prim VARCHAR(255) NOT NULL DEFAULT "",
  INDEX (idSotr)
) ENGINE=InnoDB DEFAULT CHARSET=cp1251;

-- The import's lease: one import at a time, also through different nodes of a cluster
-- (free while holder is empty or expires has passed)
CREATE TABLE ats_import_lease (
  id TINYINT NOT NULL PRIMARY KEY,
  holder VARCHAR(100) NOT NULL DEFAULT "",
  expires DATETIME NOT NULL DEFAULT "2000-01-01 00:00:00"
) ENGINE=InnoDB DEFAULT CHARSET=cp1251;

-- What the import's last binding saw: its state row (without it the next import binds
-- every call), the employees and the ids of the organisations (kind 1), departments (2),
-- divisions (3) and positions (4) of then, and the calls written since by the rating's
-- binding, which the next import binds again
CREATE TABLE ats_bind_state (
  id TINYINT NOT NULL PRIMARY KEY,
  last_phone INT NOT NULL DEFAULT "0",
  rated TINYINT NOT NULL DEFAULT "0"
) ENGINE=InnoDB DEFAULT CHARSET=cp1251;

CREATE TABLE ats_bind_people (
  ext INT NOT NULL PRIMARY KEY,
  id_people INT NOT NULL DEFAULT "0",
  org INT NOT NULL DEFAULT "0",
  departm INT NOT NULL DEFAULT "0",
  division INT NOT NULL DEFAULT "0",
  doljnost INT NOT NULL DEFAULT "0",
  id_room INT NOT NULL DEFAULT "0"
) ENGINE=InnoDB DEFAULT CHARSET=cp1251;

CREATE TABLE ats_bind_refs (
  kind TINYINT NOT NULL,
  id INT NOT NULL,
  PRIMARY KEY (kind, id)
) ENGINE=InnoDB DEFAULT CHARSET=cp1251;

CREATE TABLE ats_bind_pending (
  id_phone INT NOT NULL PRIMARY KEY
) ENGINE=InnoDB DEFAULT CHARSET=cp1251;

-- What a new installation needs to work
INSERT INTO ats_tarplan (idPlan, NameTarPlan, PrimTarPlan) VALUES (1, "Основной", "Тарифный план по умолчанию");
INSERT INTO ats_org (NameOrg, dateCreate, current, enabled) VALUES ("Организация", now(), 1, 1);
INSERT INTO room (name) VALUES ("Приёмная");
INSERT INTO ats_firm (f_name) VALUES ("Название организации");
INSERT INTO ats_import_lease (id) VALUES (1);
