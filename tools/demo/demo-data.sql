-- Demo data for the local database that scripts/run creates: an organisation with its
-- departments, positions, rooms and employees on the internal numbers 101 to 160 that
-- the PBX simulator (pbxsim) uses, its 16 lines, the dialling codes of the numbers it
-- dials and the public holidays. Run once on a freshly created call database, never on
-- a customer's database. The text is UTF-8: load it with a UTF-8 client connection.

-- The organisation the call list selects at start (the base schema's current one)
SET @org = (SELECT min(id) FROM ats_org WHERE current = 1);
UPDATE ats_org SET NameOrg = "ООО «Волжская торговая компания»", dateCreate = now(), enabled = 1 WHERE id = @org;
UPDATE ats_firm SET f_name = "ООО «Волжская торговая компания»",
  f_address_post = "443010, г. Самара, ул. Садовая, д. 128",
  f_address_yur = "443010, г. Самара, ул. Садовая, д. 128, офис 2",
  f_phone = "(846) 256-40-01", f_fax = "(846) 256-40-09", f_phone_mob = "8 927 600-12-34",
  f_e_mail = "office@vtk-samara.ru", f_www = "www.vtk-samara.ru",
  f_bank_name = "ПАО «Поволжский расчётный банк»", f_bank_addr = "г. Самара, ул. Молодогвардейская, д. 33",
  f_rs = "40702810254400012345", f_bkod = "043601607", f_unn = "6315012345", f_okpo = "12345678",
  f_mfo = "043601607", f_fio_bux = "Степанова Т. В.", f_fio_dir = "Соколов А. В.", f_ats_admin = "Воробьёв К. Д.";

-- Departments and their divisions
INSERT INTO ats_departm (createDepartm, name) VALUES (now(), "Администрация");
SET @d_adm = LAST_INSERT_ID();
INSERT INTO ats_departm (createDepartm, name) VALUES (now(), "Бухгалтерия");
SET @d_acc = LAST_INSERT_ID();
INSERT INTO ats_departm (createDepartm, name) VALUES (now(), "Отдел продаж");
SET @d_sales = LAST_INSERT_ID();
INSERT INTO ats_departm (createDepartm, name) VALUES (now(), "Отдел снабжения");
SET @d_supply = LAST_INSERT_ID();
INSERT INTO ats_departm (createDepartm, name) VALUES (now(), "Склад");
SET @d_store = LAST_INSERT_ID();
INSERT INTO ats_departm (createDepartm, name) VALUES (now(), "Отдел информационных технологий");
SET @d_it = LAST_INSERT_ID();
INSERT INTO ats_departm (createDepartm, name) VALUES (now(), "Отдел кадров");
SET @d_hr = LAST_INSERT_ID();
INSERT INTO ats_departm (createDepartm, name) VALUES (now(), "Юридический отдел");
SET @d_law = LAST_INSERT_ID();

INSERT INTO ats_division (createDiv, name, departm) VALUES (now(), "Дирекция", @d_adm);
SET @v_board = LAST_INSERT_ID();
INSERT INTO ats_division (createDiv, name, departm) VALUES (now(), "Секретариат", @d_adm);
SET @v_office = LAST_INSERT_ID();
INSERT INTO ats_division (createDiv, name, departm) VALUES (now(), "Расчётная группа", @d_acc);
SET @v_pay = LAST_INSERT_ID();
INSERT INTO ats_division (createDiv, name, departm) VALUES (now(), "Материальный учёт", @d_acc);
SET @v_goods = LAST_INSERT_ID();
INSERT INTO ats_division (createDiv, name, departm) VALUES (now(), "Оптовые продажи", @d_sales);
SET @v_whole = LAST_INSERT_ID();
INSERT INTO ats_division (createDiv, name, departm) VALUES (now(), "Розничные продажи", @d_sales);
SET @v_retail = LAST_INSERT_ID();
INSERT INTO ats_division (createDiv, name, departm) VALUES (now(), "Закупки", @d_supply);
SET @v_buy = LAST_INSERT_ID();
INSERT INTO ats_division (createDiv, name, departm) VALUES (now(), "Логистика", @d_supply);
SET @v_log = LAST_INSERT_ID();
INSERT INTO ats_division (createDiv, name, departm) VALUES (now(), "Приёмка и отгрузка", @d_store);
SET @v_store = LAST_INSERT_ID();
INSERT INTO ats_division (createDiv, name, departm) VALUES (now(), "Техническая поддержка", @d_it);
SET @v_it = LAST_INSERT_ID();
INSERT INTO ats_division (createDiv, name, departm) VALUES (now(), "Кадровый учёт", @d_hr);
SET @v_hr = LAST_INSERT_ID();
INSERT INTO ats_division (createDiv, name, departm) VALUES (now(), "Договорная работа", @d_law);
SET @v_law = LAST_INSERT_ID();

-- Positions
INSERT INTO ats_doljnost (name) VALUES ("Генеральный директор");
SET @p_ceo = LAST_INSERT_ID();
INSERT INTO ats_doljnost (name) VALUES ("Заместитель директора");
SET @p_dep = LAST_INSERT_ID();
INSERT INTO ats_doljnost (name) VALUES ("Секретарь");
SET @p_sec = LAST_INSERT_ID();
INSERT INTO ats_doljnost (name) VALUES ("Главный бухгалтер");
SET @p_chacc = LAST_INSERT_ID();
INSERT INTO ats_doljnost (name) VALUES ("Бухгалтер");
SET @p_acc = LAST_INSERT_ID();
INSERT INTO ats_doljnost (name) VALUES ("Экономист");
SET @p_econ = LAST_INSERT_ID();
INSERT INTO ats_doljnost (name) VALUES ("Начальник отдела");
SET @p_head = LAST_INSERT_ID();
INSERT INTO ats_doljnost (name) VALUES ("Старший менеджер");
SET @p_smgr = LAST_INSERT_ID();
INSERT INTO ats_doljnost (name) VALUES ("Менеджер по продажам");
SET @p_mgr = LAST_INSERT_ID();
INSERT INTO ats_doljnost (name) VALUES ("Специалист по закупкам");
SET @p_buyer = LAST_INSERT_ID();
INSERT INTO ats_doljnost (name) VALUES ("Логист");
SET @p_log = LAST_INSERT_ID();
INSERT INTO ats_doljnost (name) VALUES ("Водитель");
SET @p_drv = LAST_INSERT_ID();
INSERT INTO ats_doljnost (name) VALUES ("Заведующий складом");
SET @p_stmgr = LAST_INSERT_ID();
INSERT INTO ats_doljnost (name) VALUES ("Кладовщик");
SET @p_store = LAST_INSERT_ID();
INSERT INTO ats_doljnost (name) VALUES ("Системный администратор");
SET @p_admin = LAST_INSERT_ID();
INSERT INTO ats_doljnost (name) VALUES ("Инженер-программист");
SET @p_prog = LAST_INSERT_ID();
INSERT INTO ats_doljnost (name) VALUES ("Специалист по кадрам");
SET @p_hr = LAST_INSERT_ID();
INSERT INTO ats_doljnost (name) VALUES ("Юрисконсульт");
SET @p_law = LAST_INSERT_ID();

-- Rooms (the reception exists already)
SET @r_rec = (SELECT min(id) FROM room WHERE name = "Приёмная");
INSERT INTO room (name) VALUES ("Кабинет 201");
SET @r_201 = LAST_INSERT_ID();
INSERT INTO room (name) VALUES ("Кабинет 204");
SET @r_204 = LAST_INSERT_ID();
INSERT INTO room (name) VALUES ("Кабинет 207");
SET @r_207 = LAST_INSERT_ID();
INSERT INTO room (name) VALUES ("Кабинет 208");
SET @r_208 = LAST_INSERT_ID();
INSERT INTO room (name) VALUES ("Кабинет 305");
SET @r_305 = LAST_INSERT_ID();
INSERT INTO room (name) VALUES ("Кабинет 306");
SET @r_306 = LAST_INSERT_ID();
INSERT INTO room (name) VALUES ("Кабинет 310");
SET @r_310 = LAST_INSERT_ID();
INSERT INTO room (name) VALUES ("Склад, диспетчерская");
SET @r_store = LAST_INSERT_ID();
INSERT INTO room (name) VALUES ("Серверная");
SET @r_srv = LAST_INSERT_ID();

-- Employees: one per internal number the simulator prints (101 to 160)
INSERT INTO ats_people (createPeople, name, ext, org, departm, division, doljnost, id_room) VALUES
  (now(), "Соколов Андрей Викторович", 101, @org, @d_adm, @v_board, @p_ceo, @r_201),
  (now(), "Лебедева Ольга Николаевна", 102, @org, @d_adm, @v_board, @p_dep, @r_201),
  (now(), "Кузнецова Марина Сергеевна", 103, @org, @d_adm, @v_office, @p_sec, @r_rec),
  (now(), "Павлова Анна Игоревна", 104, @org, @d_adm, @v_office, @p_sec, @r_rec),
  (now(), "Морозов Дмитрий Александрович", 105, @org, @d_adm, @v_board, @p_dep, @r_201),
  (now(), "Волков Сергей Петрович", 106, @org, @d_adm, @v_office, @p_drv, @r_rec),
  (now(), "Степанова Татьяна Викторовна", 107, @org, @d_acc, @v_pay, @p_chacc, @r_204),
  (now(), "Фёдорова Елена Юрьевна", 108, @org, @d_acc, @v_pay, @p_acc, @r_204),
  (now(), "Егорова Наталья Владимировна", 109, @org, @d_acc, @v_pay, @p_acc, @r_204),
  (now(), "Козлова Ирина Анатольевна", 110, @org, @d_acc, @v_goods, @p_acc, @r_204),
  (now(), "Белова Светлана Михайловна", 111, @org, @d_acc, @v_goods, @p_acc, @r_204),
  (now(), "Орлова Юлия Константиновна", 112, @org, @d_acc, @v_goods, @p_acc, @r_204),
  (now(), "Макарова Людмила Ивановна", 113, @org, @d_acc, @v_pay, @p_acc, @r_204),
  (now(), "Зайцева Валентина Петровна", 114, @org, @d_acc, @v_pay, @p_econ, @r_204),
  (now(), "Смирнов Алексей Игоревич", 115, @org, @d_sales, @v_whole, @p_head, @r_305),
  (now(), "Попов Максим Олегович", 116, @org, @d_sales, @v_whole, @p_smgr, @r_305),
  (now(), "Васильев Роман Евгеньевич", 117, @org, @d_sales, @v_whole, @p_mgr, @r_305),
  (now(), "Петров Илья Сергеевич", 118, @org, @d_sales, @v_whole, @p_mgr, @r_305),
  (now(), "Соловьёв Артём Денисович", 119, @org, @d_sales, @v_whole, @p_mgr, @r_305),
  (now(), "Михайлов Константин Андреевич", 120, @org, @d_sales, @v_whole, @p_mgr, @r_305),
  (now(), "Никитин Павел Валерьевич", 121, @org, @d_sales, @v_whole, @p_mgr, @r_305),
  (now(), "Захаров Евгений Витальевич", 122, @org, @d_sales, @v_whole, @p_mgr, @r_305),
  (now(), "Григорьева Оксана Викторовна", 123, @org, @d_sales, @v_retail, @p_smgr, @r_306),
  (now(), "Романова Дарья Алексеевна", 124, @org, @d_sales, @v_retail, @p_mgr, @r_306),
  (now(), "Алексеева Кристина Олеговна", 125, @org, @d_sales, @v_retail, @p_mgr, @r_306),
  (now(), "Тихонов Виктор Николаевич", 126, @org, @d_sales, @v_retail, @p_mgr, @r_306),
  (now(), "Комарова Алина Руслановна", 127, @org, @d_sales, @v_retail, @p_mgr, @r_306),
  (now(), "Киселёв Антон Михайлович", 128, @org, @d_sales, @v_retail, @p_mgr, @r_306),
  (now(), "Медведева Полина Сергеевна", 129, @org, @d_sales, @v_retail, @p_mgr, @r_306),
  (now(), "Андреев Николай Геннадьевич", 130, @org, @d_sales, @v_retail, @p_mgr, @r_306),
  (now(), "Борисов Геннадий Владимирович", 131, @org, @d_supply, @v_buy, @p_head, @r_310),
  (now(), "Ковалёва Вера Павловна", 132, @org, @d_supply, @v_buy, @p_buyer, @r_310),
  (now(), "Ильин Станислав Юрьевич", 133, @org, @d_supply, @v_buy, @p_buyer, @r_310),
  (now(), "Гусев Олег Борисович", 134, @org, @d_supply, @v_buy, @p_buyer, @r_310),
  (now(), "Титова Елизавета Андреевна", 135, @org, @d_supply, @v_buy, @p_buyer, @r_310),
  (now(), "Кудрявцев Михаил Иванович", 136, @org, @d_supply, @v_log, @p_log, @r_310),
  (now(), "Баранов Денис Александрович", 137, @org, @d_supply, @v_log, @p_log, @r_310),
  (now(), "Куликов Василий Степанович", 138, @org, @d_supply, @v_log, @p_drv, @r_store),
  (now(), "Осипов Юрий Фёдорович", 139, @org, @d_store, @v_store, @p_stmgr, @r_store),
  (now(), "Сидоров Пётр Алексеевич", 140, @org, @d_store, @v_store, @p_store, @r_store),
  (now(), "Яковлев Андрей Николаевич", 141, @org, @d_store, @v_store, @p_store, @r_store),
  (now(), "Жуков Виталий Сергеевич", 142, @org, @d_store, @v_store, @p_store, @r_store),
  (now(), "Фролов Игорь Васильевич", 143, @org, @d_store, @v_store, @p_store, @r_store),
  (now(), "Дмитриева Галина Викторовна", 144, @org, @d_store, @v_store, @p_store, @r_store),
  (now(), "Калинин Александр Сергеевич", 145, @org, @d_it, @v_it, @p_head, @r_srv),
  (now(), "Воробьёв Кирилл Дмитриевич", 146, @org, @d_it, @v_it, @p_admin, @r_srv),
  (now(), "Сергеев Даниил Игоревич", 147, @org, @d_it, @v_it, @p_admin, @r_srv),
  (now(), "Ершов Глеб Андреевич", 148, @org, @d_it, @v_it, @p_prog, @r_srv),
  (now(), "Поляков Тимур Ринатович", 149, @org, @d_it, @v_it, @p_prog, @r_srv),
  (now(), "Шарипова Алсу Маратовна", 150, @org, @d_it, @v_it, @p_prog, @r_srv),
  (now(), "Голубева Наталья Петровна", 151, @org, @d_hr, @v_hr, @p_head, @r_207),
  (now(), "Виноградова Анастасия Сергеевна", 152, @org, @d_hr, @v_hr, @p_hr, @r_207),
  (now(), "Богданова Оксана Владимировна", 153, @org, @d_hr, @v_hr, @p_hr, @r_207),
  (now(), "Воронцова Маргарита Ильинична", 154, @org, @d_hr, @v_hr, @p_hr, @r_207),
  (now(), "Фомина Любовь Николаевна", 155, @org, @d_hr, @v_hr, @p_hr, @r_207),
  (now(), "Беляев Аркадий Семёнович", 156, @org, @d_law, @v_law, @p_head, @r_208),
  (now(), "Крылова Ксения Викторовна", 157, @org, @d_law, @v_law, @p_law, @r_208),
  (now(), "Лазарев Егор Павлович", 158, @org, @d_law, @v_law, @p_law, @r_208),
  (now(), "Мельникова Ульяна Андреевна", 159, @org, @d_law, @v_law, @p_law, @r_208),
  (now(), "Широков Вадим Олегович", 160, @org, @d_law, @v_law, @p_law, @r_208);

-- The PBX's 16 city lines, all on the base tariff plan
SET @plan = (SELECT min(idPlan) FROM ats_tarplan);
UPDATE ats_tarplan SET PrimTarPlan = "Городская телефонная сеть, тарифы для юридических лиц, руб./мин с НДС 20 %"
  WHERE idPlan = @plan;
INSERT INTO ats_num_conversion (n_line, n_number, Descr, tarPlan) VALUES
  ("1", "2564001", "Многоканальный номер, линия 1", @plan),
  ("2", "2564001", "Многоканальный номер, линия 2", @plan),
  ("3", "2564001", "Многоканальный номер, линия 3", @plan),
  ("4", "2564001", "Многоканальный номер, линия 4", @plan),
  ("5", "2564005", "Бухгалтерия", @plan),
  ("6", "2564006", "Бухгалтерия, факс", @plan),
  ("7", "2564007", "Отдел продаж", @plan),
  ("8", "2564008", "Отдел продаж", @plan),
  ("9", "2564009", "Отдел продаж", @plan),
  ("10", "2564010", "Отдел снабжения", @plan),
  ("11", "2564011", "Склад", @plan),
  ("12", "2564012", "Дирекция", @plan),
  ("13", "2564013", "Резервная линия", @plan),
  ("14", "2564014", "Резервная линия", @plan),
  ("15", "2564015", "Факс общий", @plan),
  ("16", "2564016", "Охрана", @plan);

-- Tariff zones
INSERT INTO zone (name) VALUES ("Местная связь");
SET @z_local = LAST_INSERT_ID();
INSERT INTO zone (name) VALUES ("Междугородная связь");
SET @z_long = LAST_INSERT_ID();
INSERT INTO zone (name) VALUES ("Сотовая связь");
SET @z_mobile = LAST_INSERT_ID();
INSERT INTO zone (name) VALUES ("Международная связь, СНГ");
SET @z_cis = LAST_INSERT_ID();
INSERT INTO zone (name) VALUES ("Международная связь, дальнее зарубежье");
SET @z_world = LAST_INSERT_ID();

-- Dialling codes of the base plan: city numbers of 7 digits (2 to 7), the long-distance
-- prefix 8 with the area code, mobile numbers 89..., international 810 + country code.
-- Prices per started minute: main (day, 08:00-20:00) and reduced (night, weekends and
-- holidays), local network fee on long-distance calls, VAT 20 % in the formula.
INSERT INTO phonemask (tarPlan, mask, pDirection, kontrol, costDay, costNight, costMestDay, costMestNight,
  time1_tar1, time2_tar1, time1_tar2, time2_tar2, lgotaVyh, isMobile, nds, formula, id_zone) VALUES
  (@plan, "2", "Местная связь", 0, 0.55, 0.40, 0, 0, "08:00:00", "20:00:00", "20:00:00", "08:00:00", 1, 0, 20, "ceil(sec/60)*(Cena+cenaMestn)*1.2", @z_local),
  (@plan, "3", "Местная связь", 0, 0.55, 0.40, 0, 0, "08:00:00", "20:00:00", "20:00:00", "08:00:00", 1, 0, 20, "ceil(sec/60)*(Cena+cenaMestn)*1.2", @z_local),
  (@plan, "4", "Местная связь", 0, 0.55, 0.40, 0, 0, "08:00:00", "20:00:00", "20:00:00", "08:00:00", 1, 0, 20, "ceil(sec/60)*(Cena+cenaMestn)*1.2", @z_local),
  (@plan, "5", "Местная связь", 0, 0.55, 0.40, 0, 0, "08:00:00", "20:00:00", "20:00:00", "08:00:00", 1, 0, 20, "ceil(sec/60)*(Cena+cenaMestn)*1.2", @z_local),
  (@plan, "6", "Местная связь", 0, 0.55, 0.40, 0, 0, "08:00:00", "20:00:00", "20:00:00", "08:00:00", 1, 0, 20, "ceil(sec/60)*(Cena+cenaMestn)*1.2", @z_local),
  (@plan, "7", "Местная связь", 0, 0.55, 0.40, 0, 0, "08:00:00", "20:00:00", "20:00:00", "08:00:00", 1, 0, 20, "ceil(sec/60)*(Cena+cenaMestn)*1.2", @z_local),
  (@plan, "8", "Междугородная связь", 0, 3.50, 2.10, 0.30, 0.20, "08:00:00", "20:00:00", "20:00:00", "08:00:00", 1, 0, 20, "ceil(sec/60)*(Cena+cenaMestn)*1.2", @z_long),
  (@plan, "8495", "Москва", 0, 2.90, 1.80, 0.30, 0.20, "08:00:00", "20:00:00", "20:00:00", "08:00:00", 1, 0, 20, "ceil(sec/60)*(Cena+cenaMestn)*1.2", @z_long),
  (@plan, "8499", "Москва", 0, 2.90, 1.80, 0.30, 0.20, "08:00:00", "20:00:00", "20:00:00", "08:00:00", 1, 0, 20, "ceil(sec/60)*(Cena+cenaMestn)*1.2", @z_long),
  (@plan, "8812", "Санкт-Петербург", 0, 3.10, 1.90, 0.30, 0.20, "08:00:00", "20:00:00", "20:00:00", "08:00:00", 1, 0, 20, "ceil(sec/60)*(Cena+cenaMestn)*1.2", @z_long),
  (@plan, "8843", "Казань", 0, 2.40, 1.50, 0.30, 0.20, "08:00:00", "20:00:00", "20:00:00", "08:00:00", 1, 0, 20, "ceil(sec/60)*(Cena+cenaMestn)*1.2", @z_long),
  (@plan, "8846", "Самарская область", 0, 1.20, 0.80, 0.30, 0.20, "08:00:00", "20:00:00", "20:00:00", "08:00:00", 1, 0, 20, "ceil(sec/60)*(Cena+cenaMestn)*1.2", @z_long),
  (@plan, "8343", "Екатеринбург", 0, 3.30, 2.00, 0.30, 0.20, "08:00:00", "20:00:00", "20:00:00", "08:00:00", 1, 0, 20, "ceil(sec/60)*(Cena+cenaMestn)*1.2", @z_long),
  (@plan, "8383", "Новосибирск", 0, 3.90, 2.40, 0.30, 0.20, "08:00:00", "20:00:00", "20:00:00", "08:00:00", 1, 0, 20, "ceil(sec/60)*(Cena+cenaMestn)*1.2", @z_long),
  (@plan, "89", "Сотовая связь", 0, 1.90, 1.90, 0, 0, "08:00:00", "20:00:00", "20:00:00", "08:00:00", 0, 1, 20, "ceil(sec/60)*(Cena+cenaMestn)*1.2", @z_mobile),
  (@plan, "810", "Международная связь", 0, 24.00, 19.00, 0.30, 0.20, "08:00:00", "20:00:00", "20:00:00", "08:00:00", 1, 0, 20, "ceil(sec/60)*(Cena+cenaMestn)*1.2", @z_world),
  (@plan, "810375", "Беларусь", 0, 9.50, 7.60, 0.30, 0.20, "08:00:00", "20:00:00", "20:00:00", "08:00:00", 1, 0, 20, "ceil(sec/60)*(Cena+cenaMestn)*1.2", @z_cis),
  (@plan, "810380", "Украина", 0, 12.00, 9.80, 0.30, 0.20, "08:00:00", "20:00:00", "20:00:00", "08:00:00", 1, 0, 20, "ceil(sec/60)*(Cena+cenaMestn)*1.2", @z_cis),
  (@plan, "810374", "Армения", 0, 11.50, 9.20, 0.30, 0.20, "08:00:00", "20:00:00", "20:00:00", "08:00:00", 1, 0, 20, "ceil(sec/60)*(Cena+cenaMestn)*1.2", @z_cis),
  (@plan, "81049", "Германия", 0, 16.00, 12.80, 0.30, 0.20, "08:00:00", "20:00:00", "20:00:00", "08:00:00", 1, 0, 20, "ceil(sec/60)*(Cena+cenaMestn)*1.2", @z_world),
  (@plan, "81044", "Великобритания", 0, 16.00, 12.80, 0.30, 0.20, "08:00:00", "20:00:00", "20:00:00", "08:00:00", 1, 0, 20, "ceil(sec/60)*(Cena+cenaMestn)*1.2", @z_world),
  (@plan, "81086", "Китай", 0, 15.00, 12.00, 0.30, 0.20, "08:00:00", "20:00:00", "20:00:00", "08:00:00", 1, 0, 20, "ceil(sec/60)*(Cena+cenaMestn)*1.2", @z_world),
  (@plan, "81090", "Турция", 0, 17.00, 13.60, 0.30, 0.20, "08:00:00", "20:00:00", "20:00:00", "08:00:00", 1, 0, 20, "ceil(sec/60)*(Cena+cenaMestn)*1.2", @z_world),
  (@plan, "8101", "США и Канада", 0, 12.00, 9.60, 0.30, 0.20, "08:00:00", "20:00:00", "20:00:00", "08:00:00", 1, 0, 20, "ceil(sec/60)*(Cena+cenaMestn)*1.2", @z_world);

-- Public holidays of this year and the next
INSERT INTO holidays (data_hol, descr_hol)
  SELECT concat(y.y, "-", h.md), h.name
  FROM (SELECT year(curdate()) y UNION ALL SELECT year(curdate()) + 1) y,
       (SELECT "01-01" md, "Новогодние каникулы" name UNION ALL
        SELECT "01-02", "Новогодние каникулы" UNION ALL
        SELECT "01-03", "Новогодние каникулы" UNION ALL
        SELECT "01-04", "Новогодние каникулы" UNION ALL
        SELECT "01-05", "Новогодние каникулы" UNION ALL
        SELECT "01-06", "Новогодние каникулы" UNION ALL
        SELECT "01-07", "Рождество Христово" UNION ALL
        SELECT "01-08", "Новогодние каникулы" UNION ALL
        SELECT "02-23", "День защитника Отечества" UNION ALL
        SELECT "03-08", "Международный женский день" UNION ALL
        SELECT "05-01", "Праздник Весны и Труда" UNION ALL
        SELECT "05-09", "День Победы" UNION ALL
        SELECT "06-12", "День России" UNION ALL
        SELECT "11-04", "День народного единства") h
  ORDER BY 1;

-- Alert rules and a budget: international calls at night, a burst of long-distance calls
-- from one extension, long-distance calls longer than half an hour (this morning's
-- simulated calls hold one), and the sales department's monthly limit
INSERT INTO alert_rule (name, severity, prefix, time_from, time_to, recipients) VALUES
  ("Международные звонки ночью", 2, "810", "22:00:00", "07:00:00", "admin@vtk-samara.ru");
INSERT INTO alert_rule (name, severity, prefix, window_min, max_calls, per_ext, recipients) VALUES
  ("Всплеск звонков на межгород и сотовые", 2, "8", 10, 8, 1, "admin@vtk-samara.ru");
INSERT INTO alert_rule (name, severity, prefix, min_sec, recipients) VALUES
  ("Разговор по межгороду или с сотовым дольше 30 минут", 1, "8", 1825, "admin@vtk-samara.ru");
INSERT INTO alert_budget (kind, target, limit_money, recipients) VALUES
  (1, @d_sales, 15000, "sales-head@vtk-samara.ru");
