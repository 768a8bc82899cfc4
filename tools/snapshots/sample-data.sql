-- Sample rows for the window pictures of scripts/snapshots: a few calls, two PBX
-- templates and three lines. Loaded once into the scratch database that the
-- snapshots program creates (never into a customer's database). The text is UTF-8.

-- Calls of the call list and of the grid sample window
INSERT INTO ats_phone (ats_name, ats_DateTime, IntNumb, LineNumb, CallNumb, Direction, IncomingMark,
  SpeakTimeSec, SpeakTimeMin, moneyTarif) VALUES
  ("Станция 1", "2024-03-04 09:12:05", 101, "01", "84951234567", "Москва", "", 125, "00:03:00", 4.5),
  ("Станция 1", "2024-03-04 09:40:51", 102, "02", "88123456789", "Санкт-Петербург", "", 61, "00:02:00", 6.2),
  ("Станция 1", "2024-03-04 10:02:17", 101, "01", "84957654321", "Москва", "I", 340, "00:06:00", 0),
  ("Станция 1", "2024-03-04 11:30:00", 205, "03", "89161112233", "Мобильная связь", "", 15, "00:01:00", 3.9),
  ("Станция 1", "2024-03-05 12:05:44", 110, "01", "84959998877", "Москва", "", 1800, "00:30:00", 45),
  ("Станция 1", "2024-03-05 14:47:09", 102, "02", "83433221100", "Екатеринбург", "", 75, "00:02:00", 12.8),
  ("Станция 1", "2024-03-05 16:20:31", 205, "04", "84950001122", "Москва", "I", 230, "00:04:00", 0),
  ("Станция 1", "2024-03-06 08:55:12", 101, "01", "88001234567", "Бесплатный вызов", "", 95, "00:02:00", 0);

-- The collector's templates (the first is the current one) and lines
INSERT INTO ats_template (ats_name, ats_Date, ats_Time, IntNumb, LineNumb, CallNumb, IncomingMark, SpeakTime,
  accountCode, ats_money, trimSec, current) VALUES
  ("Panasonic KX-TDA200", "1,8", "10,7", "18,5", "24,2", "27,25", "0,0", "58,8", "67,10", "0,0", 5, 1),
  ("Samsung OfficeServ", "1,8", "10,5", "20,3", "24,2", "27,18", "28,1", "58,8", "0,0", "0,0", 0, 0);
INSERT INTO ats_num_conversion (n_line, n_number, Descr, tarPlan) VALUES
  ("01", "2560596", "Основная", 1), ("02", "2560597", "Факс", 1), ("03", "88123334455", "Межгород", 2);

-- The organisation directory: departments, divisions, positions, rooms, employees with
-- their equipment, and the warehouse
INSERT INTO ats_departm (id_dep, name, createDepartm, enabled) VALUES
  (1, "Бухгалтерия", "2024-01-10 09:00:00", 1), (2, "Отдел продаж", "2024-01-10 09:05:00", 1),
  (3, "Склад", "2024-01-11 10:00:00", 0);
INSERT INTO ats_division (id_div, name, departm, createDiv, enabled) VALUES
  (1, "Расчётный отдел", 1, "2024-01-10 09:10:00", 1), (2, "Оптовые продажи", 2, "2024-01-10 09:12:00", 1);
INSERT INTO ats_doljnost (idDolj, name, enabled) VALUES (1, "Главный бухгалтер", 1), (2, "Менеджер", 1), (3, "Кладовщик", 0);
INSERT INTO room (name) VALUES ("Кабинет 101"), ("Кабинет 205");
INSERT INTO typeeq (id, typeName) VALUES (1, "Системный"), (2, "Аналоговый"), (3, "DECT");
INSERT INTO scladeq (id, name, serNo, markaEq, typeEq, isPhone, dataIn, dataOut, inFrom, color, cost, nakladn, prim) VALUES
  (1, "Телефон", "5AB12345", "KX-T7730", 1, 1, "2024-01-15", "1899-12-30", "ООО «Связьторг»", "белый", 95.5, "Н-118", ""),
  (2, "Телефон", "5AB12346", "KX-TS2350", 2, 1, "2024-01-15", "1899-12-30", "ООО «Связьторг»", "чёрный", 32, "Н-118", ""),
  (3, "Гарнитура", "H-0031", "Plantronics", 0, 0, "2024-02-01", "1899-12-30", "ИП Смирнов", "", 40, "Н-204", "для оператора");
INSERT INTO ats_people (id_people, createPeople, name, ext, org, departm, division, doljnost, id_room, accCode,
  isAdmin, alowLogin, markaTa, portAts, prim) VALUES
  (11, "2024-01-12 10:00:00", "Иванова Мария Петровна", 101, 1, 1, 1, 1, 2, "1101", 1, 1, 1, "01-01", ""),
  (12, "2024-01-12 10:05:00", "Петров Сергей Иванович", 102, 1, 2, 2, 2, 3, "", 0, 1, 2, "01-02", ""),
  (13, "2024-01-12 10:07:00", "Смирнов Олег", 205, 1, 2, 2, 2, 3, "", 0, 0, 0, "02-05", "стажёр");
INSERT INTO equipment_sotr (idSotr, Equipment, dateVydachi, dateSdachi, serNomer, idSklad, prim) VALUES
  (11, "Телефон", "2024-01-16", "1899-12-30", "5AB12345", 1, ""),
  (11, "Гарнитура", "2024-02-02", "1899-12-30", "H-0031", 3, "для оператора");
