"""Real-world names for the recoding corpus: what names were meant to be,
by language and script, and further correct names that hold the signs that
misreadings are made of (®, ×, …, ™, №, curly quotes, dashes).

Every name here is correct. recode_corpus.py breaks the meant names in the
ways names really break, and keeps all of them, the extra ones too, as the
correct names that no kind may change.
"""

MEANT = {
    "fr": [
        "café", "Crème brûlée", "Résumé 2021.pdf", "Français", "Élodie", "Hélène Dupré",
        "Noël en famille", "Côte d'Azur", "Genève", "Besançon", "Orléans", "Fête de la musique",
        "Ça va", "Œuvres complètes", "Ève", "déjà vu", "à la carte", "Zoé et Chloé",
        "Bibliothèque", "École primaire", "Château de Versailles", "Forêt noire", "Boîte à outils",
        "Mémoire de fin d'études.docx", "Prêt immobilier", "Reçu n°42.pdf", "Théâtre", "Sœur",
        "Ambiguïté", "Capitaine Haddock à Moulinsart", "Vidéos été 2019", "Où est Charlie",
    ],
    "de": [
        "Grüße", "München", "Zürich", "Straße", "Müller & Söhne", "Übersicht.xlsx",
        "Ärzte ohne Grenzen", "Öl und Gas", "Düsseldorf", "Köln", "Nürnberg", "Lübeck",
        "Schöne Grüße aus Österreich", "Fußball", "Bücher", "Mädchen", "Käse", "Jürgen Klopp",
        "Präsentation Q3.pptx", "Geschäftsbericht 2020", "Größe", "Überweisung", "Führerschein",
        "Wörterbuch", "Gebäude", "Häuser", "Tschüss", "Frühling", "Spaß", "Mönchengladbach",
    ],
    "es": [
        "España", "Año nuevo", "Señor", "Niño", "Málaga", "Cádiz", "Peñíscola", "Canción",
        "Fotos de la boda", "Presentación.pptx", "Mañana", "Corazón", "Jalapeño", "León",
        "José Martínez", "Muñoz", "Qué tal", "¿Dónde está?", "¡Olé!", "Educación física",
        "Información", "Cumpleaños de María", "Pingüino", "Córdoba", "Jaén", "Ávila",
    ],
    "pt": [
        "São Paulo", "Coração", "Informação", "João", "Conceição", "Maçã", "Pão de Açúcar",
        "Lição", "Atenção", "Amanhã", "Órgão", "Fotografias de família", "Açores", "Évora",
        "Belém", "Guimarães", "Camões", "Portimão", "Estação", "Relatório anual.pdf",
    ],
    "it": [
        "Città", "Perché", "Caffè", "Università", "Più", "Però", "Lunedì", "Così",
        "Forlì", "Cantù", "Società", "Attività", "Virtù", "Niccolò", "Papà", "Tiramisù",
    ],
    "nordic": [
        "Ångström", "Øresund", "Ærø", "Tromsø", "Smörgåsbord", "Göteborg", "Malmö", "Århus",
        "Blåbær", "Søren Kierkegaard", "Björk", "Reykjavík", "Þingvellir", "Eyjafjallajökull",
        "Jyväskylä", "Hämeenlinna", "Åland", "Sjöberg", "Kærlighed", "Bodø",
    ],
    "pl": [
        "Łódź", "Kraków", "Gdańsk", "Wrocław", "Poznań", "Zażółć gęślą jaźń", "Żółw",
        "Zdjęcia z wakacji 2019", "Szczęście", "Źródło", "Świętokrzyskie", "Białystok",
        "Częstochowa", "Bydgoszcz", "Rzeszów", "Dzień dobry", "Małgorzata", "Paweł",
        "Łukasz Wiśniewski", "Piękny dzień", "Książka", "Gęś", "Mazowieckie", "Ślązak",
        "Faktura nr 123 – październik.pdf", "Umowa najmu", "Rachunek za prąd", "Więcej",
    ],
    "cs": [
        "Čapek", "Dvořák", "Brno", "Plzeň", "České Budějovice", "Ústí nad Labem",
        "Děčín", "Příbram", "Jihlava", "Šumperk", "Žďár nad Sázavou", "Kroměříž", "Třebíč",
        "Přílišně žluťoučký kůň", "Velikonoce", "Písničky", "Fotky z dovolené", "Účtenka",
        "Ostrava-Poruba", "Hradec Králové", "Olomouc", "Mošnov",
    ],
    "sk": ["Košice", "Žilina", "Bratislava", "Ľubica", "Ďumbier", "Štúrovo", "Poprad", "Prešov"],
    "hu": [
        "Győr", "Szőlő", "Pécs", "Kecskemét", "Székesfehérvár", "Nyíregyháza", "Debrecen",
        "Őrség", "Tűzoltó", "Öt év", "Üdvözlet", "Főváros", "Erdős Pál", "Bartók Béla",
    ],
    "ro": ["Brașov", "Timișoara", "Iași", "Constanța", "Pitești", "Târgu Mureș", "Bistrița",
           "Cluj-Napoca", "Sibiu", "Ploiești", "Brăila", "Galați", "Craiova", "Oradea", "Bacău",
           "Botoșani", "Râmnicu Vâlcea", "Sfântu Gheorghe", "Ștefan cel Mare", "Mihai Eminescu",
           "Școala gimnazială", "Fotografii de familie", "Documente", "Muzică", "Descărcări",
           "Factură 2021.pdf", "Mulțumesc", "Bună ziua", "Vacanță la mare", "Întâlnire"],
    "hr": ["Đakovo", "Čakovec", "Šibenik", "Split", "Zagreb", "Osijek", "Dubrovnik", "Ćevapi"],
    "tr": [
        "İstanbul", "Ankara", "İzmir", "Şanlıurfa", "Çanakkale", "Eskişehir", "Muğla",
        "Diyarbakır", "Gaziantep", "Ağrı", "Iğdır", "Kırıkkale", "Düzce", "Öğretmen",
        "Güzel", "Çocuk", "Şeker", "Işık", "Fotoğraflar", "Teşekkürler", "Günaydın",
        "Kütahya", "Uşak", "Yığın",
    ],
    "ru": [
        "Привет", "Москва", "Санкт-Петербург", "Новосибирск", "Екатеринбург", "Казань",
        "Нижний Новгород", "Челябинск", "Самара", "Ростов-на-Дону", "Уфа", "Красноярск",
        "Воронеж", "Пермь", "Волгоград", "Документы", "Фотографии", "Музыка", "Отчёт за год",
        "Договор аренды.doc", "Война и мир", "Ёлка", "Съёмка", "Объявление", "Счёт-фактура",
        "Резюме Иванов", "Пётр Ильич Чайковский", "Дача", "Рабочий стол", "Загрузки",
    ],
    "uk": [
        "Київ", "Харків", "Одеса", "Дніпро", "Донецьк", "Запоріжжя", "Львів", "Кривий Ріг",
        "Миколаїв", "Маріуполь", "Луганськ", "Вінниця", "Херсон", "Полтава", "Чернігів",
        "Черкаси", "Суми", "Житомир", "Хмельницький", "Чернівці", "Рівне", "Івано-Франківськ",
        "Кропивницький", "Тернопіль", "Луцьк", "Ужгород", "Ґанок", "Їжак", "Європа",
        "Пісні", "Світлини", "Сі", "Ріо", "Привіт", "Дякую", "Україна", "Сім'я",
    ],
    "be": ["Мінск", "Гомель", "Магілёў", "Віцебск", "Гродна", "Брэст", "Беларусь", "Ўзор"],
    "bg": ["София", "Пловдив", "Варна", "Бургас", "Търново", "Стара Загора", "Щастие", "Ъгъл"],
    "sr": ["Београд", "Нови Сад", "Ниш", "Крагујевац", "Љубав", "Њива", "Ђорђе", "Џеп", "Ћуприја"],
    "el": [
        "Ελλάδα", "Αθήνα", "Θεσσαλονίκη", "Πάτρα", "Ηράκλειο", "Λάρισα", "Βόλος", "Ιωάννινα",
        "Καλημέρα", "Ευχαριστώ", "Φωτογραφίες", "Έγγραφα", "Μουσική", "Ψυχή", "Ωραίο",
        "Χαλκιδική", "Κέρκυρα", "Ρόδος", "Ζάκυνθος", "Σαντορίνη", "Πειραιάς", "Χανιά", "Καβάλα",
        "Καλαμάτα", "Τρίκαλα", "Αλεξανδρούπολη", "Μύκονος", "Κρήτη", "Ναύπλιο", "Δελφοί", "Λήψεις",
        "Επιφάνεια εργασίας", "Τιμολόγιο 2021.pdf", "Γιώργος Παπαδόπουλος", "Μαρία Κωνσταντίνου",
        "Οικογενειακές διακοπές", "Χρόνια πολλά", "Καλό καλοκαίρι", "Συνάντηση", "Ξάνθη", "Ζωή",
        "Άρτα", "Ύδρα", "Ώρα για ύπνο",
    ],
    "he": [
        "תל אביב", "חיפה", "באר שבע", "אילת", "נתניה", "הרצליה", "רמת גן", "טבריה", "צפת", "עכו",
        "נצרת", "אשדוד", "מסמכים", "תמונות", "מוזיקה", "הורדות", "שולחן העבודה", "חשבונית 2021.pdf",
        "קורות חיים", "דוח שנתי", "יוסי כהן", "דוד בן גוריון", "משפחה", "חופשה באילת", "מכתב",
        "פגישה", "שנה טובה", "חג שמח", "תודה רבה", "ראש העין",
    ],
    "lv": [
        "Rīga", "Daugavpils", "Liepāja", "Jelgava", "Jūrmala", "Ventspils", "Rēzekne", "Valmiera",
        "Jēkabpils", "Cēsis", "Kuldīga", "Sigulda", "Ķekava", "Līgo svētki", "Dokumenti", "Attēli",
        "Mūzika", "Lejupielādes", "Rēķins 2021.pdf", "Jānis Bērziņš", "Krišjānis Barons",
        "Ģimenes foto", "Ļoti labi", "Žurnāls", "Šodien", "Pārskats", "Čeks par pirkumu",
    ],
    "lt": [
        "Vilnius", "Kaunas", "Klaipėda", "Šiauliai", "Panevėžys", "Alytus", "Marijampolė",
        "Mažeikiai", "Kėdainiai", "Telšiai", "Tauragė", "Ukmergė", "Palanga", "Druskininkai",
        "Trakų pilis", "Nuotraukos", "Dokumentai", "Atsisiuntimai", "Sąskaita faktūra",
        "Jonas Jonaitis", "Čiurlionis", "Šventoji", "Įvadas", "Ūkininkas", "Žemaitija", "Užupis",
        "Ačiū", "Ąžuolynas",
    ],
    "is": [
        "Akureyri", "Hafnarfjörður", "Kópavogur", "Garðabær", "Mosfellsbær", "Ísafjörður",
        "Egilsstaðir", "Húsavík", "Vestmannaeyjar", "Höfn", "Siglufjörður", "Myndir", "Skjöl",
        "Tónlist", "Niðurhal", "Reikningur 2021.pdf", "Jón Sigurðsson", "Guðrún Ósvífursdóttir",
        "Björk Guðmundsdóttir", "Ásgeir", "Þjóðhátíð", "Gleðileg jól", "Fjölskylda", "Sumarfrí",
        "Íslenska", "Hallgrímskirkja", "Þórsmörk",
    ],
    "da": [
        "København", "Aalborg", "Odense", "Esbjerg", "Ærøskøbing", "Helsingør", "Køge",
        "Næstved", "Frederiksberg", "Sønderborg", "Billeder", "Dokumenter", "Skrivebord",
        "Faktura 2021.pdf", "Kære mor", "Rødgrød med fløde", "Smørrebrød", "Æbleskiver",
        "Jørgen Hansen", "Grønland", "Færøerne", "Hans Christian Ørsted",
    ],
    "no": [
        "Bergen", "Trondheim", "Stavanger", "Kristiansand", "Drøbak", "Tønsberg", "Ålesund",
        "Lillehammer", "Hønefoss", "Bilder", "Musikk", "Nedlastinger", "Blåbærsyltetøy",
        "Bjørn Dæhlie", "Kjære venner", "Sommerferie på hytta", "Grønnsaker", "Møteplan",
        "Fjellstue på Røros", "Åsmund Ødegård",
    ],
    "mk": [
        "Скопје", "Битола", "Куманово", "Прилеп", "Тетово", "Охрид", "Велес", "Штип", "Гостивар",
        "Струмица", "Кичево", "Кочани", "Струга", "Ресен", "Дебар", "Ѓорѓи", "Ќерка", "Џамија",
        "Ѕвезда", "Љубов", "Фотографии од одмор", "Документи", "Фактура 2021.pdf", "Македонија",
        "Благодарам", "Добар ден", "Средба", "Ѓавол",
    ],
    "th": [
        "กรุงเทพมหานคร", "เชียงใหม่", "ภูเก็ต", "พัทยา", "ขอนแก่น", "รูปภาพ", "เอกสาร", "เพลง",
        "ดาวน์โหลด", "ใบแจ้งหนี้ 2564.pdf", "สมชาย ใจดี", "สุขสันต์วันเกิด", "ขอบคุณ", "ประชุม",
    ],
    "ar": [
        "الرياض", "دبي", "بيروت", "عمان", "الدار البيضاء", "تونس", "صور", "مستندات", "موسيقى",
        "تنزيلات", "فاتورة 2021.pdf", "محمد علي", "شكرا", "اجتماع",
    ],
    "vi": [
        "Việt Nam", "Hà Nội", "Thành phố Hồ Chí Minh", "Đà Nẵng", "Hải Phòng", "Cần Thơ",
        "Huế", "Nha Trang", "Phở bò", "Xin chào", "Cảm ơn", "Người Việt", "Tiếng Việt",
        "Bánh mì", "Đường phố", "Vũng Tàu", "Đà Lạt", "Hạ Long", "Buôn Ma Thuột", "Quảng Ninh",
        "Nghệ An", "Thừa Thiên Huế", "Hội An", "Biên Hòa", "Mỹ Tho", "Ảnh gia đình", "Tài liệu",
        "Âm nhạc", "Tải xuống", "Hóa đơn 2021.pdf", "Nguyễn Văn An", "Trần Hưng Đạo", "Lê Lợi",
        "Chúc mừng năm mới", "Phòng họp",
    ],
    "ja": [
        "日本語", "東京", "大阪", "京都", "写真", "ドキュメント", "ダウンロード", "音楽",
        "報告書.docx", "新しいフォルダー", "議事録 2020年4月", "ひらがな", "カタカナ",
        "北海道", "沖縄", "請求書", "会議資料", "山田太郎",
    ],
    "zh": [
        "中文", "北京", "上海", "广州", "深圳", "文档", "图片", "音乐", "新建文件夹",
        "报告", "会议纪要", "简历", "台北", "高雄", "臺灣", "資料夾", "電腦", "學校",
    ],
    "ko": [
        "한국어", "서울", "부산", "대구", "인천", "광주", "사진", "문서", "음악", "새 폴더",
        "보고서", "회의록", "안녕하세요", "감사합니다",
    ],
    "other": [
        "שלום", "ירושלים", "مرحبا", "القاهرة", "Հայաստան", "საქართველო", "สวัสดี", "नमस्ते",
    ],
    "symbols": [
        "€ 100", "Prix 20 €", "“Quoted”", "„Anführung“", "«Ёлки»", "Pages 1–10", "1999—2009",
        "To be continued…", "Brand™", "№ 5", "Invoice №17", "Tom’s Diner", "Price £30",
        "Temp 25°C", "50¥", "x² + y²", "½ cup", "Café ☕", "Love ❤", "Party 🎉", "Smile 😀",
        "Thumbs 👍🏽", "Family 👨‍👩‍👧", "Check ✓", "Star ★", "→ next", "• item", "‰ rate",
        "Section §4", "Copyright ©2020", "Registered®", "12 × 12 cm", "± 5%", "µTorrent",
    ],
}

# Correct names that misreadings are easily taken for: signs next to capitals,
# short Cyrillic words, names that mix scripts on purpose.
EXTRA_CORRECT = [
    "NESTLÉ®", "MARQUÉ…", "CAFÉ™", "NIÑO™", "AÑO…", "ÉTÉ®", "BÄR©", "SÃO PAULO",
    "Ñandú", "Órbita", "Æsir", "ØRSTED", "ÅSA", "Ça™", "Ñ°", "À la une", "É×2",
    "Сі", "Ні", "Рі", "Ті", "Мі", "СІ", "РІ", "ВІЛ 2020", "Рис. №3", "Сім", "Ріка",
    "Вікно", "Їх", "Єва", "Ґрунт", "Ёж", "Ящик", "Эхо", "Юг", "Яма", "Ой",
    "Тест™", "Книга®", "Статья…", "Фото © 2020", "Размер 3×4",
    "Ελληνικά™", "ΑΒΓ…", "Ωμέγα®",
    "Kraków™", "Łódź®", "Żółć…", "Gdańsk ×2", "Šibenik®", "Čaj…",
    "İstanbul™", "Şeker…", "Ğ", "Ağaç®",
    "Việt™", "Đà Lạt…",
    "日本®", "東京…", "中文™", "한국®",
    "Ürün №5", "Ñ–Ñ", "Ã bientôt", "Â", "Ã", "Å", "ÃÂ", "Îles…", "Ïle",
    "Señora ✓", "Dvořák — Symphony 9", "Smetana – Má vlast", "Janáček…", "Martinů ®",
    "Zürich × Genève", "“Über”", "«Français»", "„Polski”", "‹Test›", "Café – Bar",
    "ÀÉÎÕÜ", "àéîõü", "ÄÖÜ äöü ß", "ÆØÅ æøå", "ĄĆĘŁŃÓŚŹŻ", "ąćęłńóśźż", "ČĎĚŇŘŠŤŮŽ",
    "АБВГДЕЁЖЗИЙ", "абвгдеёжзий", "ΑΒΓΔΕΖΗΘ", "αβγδεζηθ", "ÇĞİÖŞÜ", "çğıöşü",
    "ÑÑÑ", "ÃÃÃ", "ÂÂÂ", "ÐÐ", "Ð", "Ñ", "Ð Ñ", "Þór", "Ðóra",
    "iPhone 12 Pro™", "Windows® 10", "Office™ 365", "Naïve", "Coöperatie", "Noël™",
    "Résumé…", "Über…", "Ära®", "Öl™", "Ähnlich…", "Ölçü™", "Ça…", "Où…",
    "Zürich (Schweiz)", "Ñoño", "Ñu", "Ña", "Ño", "Ñi", "Ão", "Ãe", "Ñe", "Õe",
    "ŠKODA", "ŽIVOT™", "ČSSR…", "ŁÓDŹ®", "ŚWIĘTO…", "ĞÜZEL™", "İYİ…", "ŞÖLEN®",
    "РОССИЯ™", "УКРАЇНА®", "КИЇВ…", "ЛЬВІВ™", "ΕΛΛΑΔΑ…", "ΑΘΗΝΑ®",
    "Αυτοκίνητο", "Ηλιος", "Ιούλιος", "Οικογένεια", "Υπολογιστής", "Ωκεανός",
    "ſ", "Ŀ", "ĳ", "Ǆ", "ǅ", "ǆ", "ș", "ț", "Ș", "Ț", "ơ", "ư", "Ơ", "Ư",
    "Ərzaq", "ə", "ğ", "ı", "ł", "Ł", "đ", "Đ", "ħ", "Ħ", "ŋ", "Ŋ",
    "Ќ", "Ѓ", "Ѕ", "Ј", "Љ", "Њ", "Ћ", "Џ", "ќ", "ѓ", "ѕ", "ј", "љ", "њ", "ћ", "џ",
    "Ў", "ў", "Ї", "ї", "Є", "є", "І", "і", "Ґ", "ґ", "Ё", "ё",
]


def meant_names():
    names = []
    for language in sorted(MEANT):
        names += [(language, name) for name in MEANT[language]]
    return names


def correct_names():
    seen = set()
    names = []
    for _, name in meant_names():
        if name not in seen:
            seen.add(name)
            names.append(name)
    for name in EXTRA_CORRECT:
        if name not in seen:
            seen.add(name)
            names.append(name)
    return names
