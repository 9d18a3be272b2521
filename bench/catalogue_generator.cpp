// SPDX-License-Identifier: GPL-3.0-or-later
#include "catalogue_generator.h"

#include "store/record/cp1251.h"
#include "store/record/film_record.h"

#include <QSaveFile>

#include <random>
#include <vector>

namespace kadrix::bench {

namespace {

// Turns each UTF-8 literal into CP1251 bytes, the encoding the records store. The lists below keep
// the result in static locals, so each list is converted only once.
std::vector<QByteArray> List(std::initializer_list<const char*> utf8)
{
    std::vector<QByteArray> texts;
    for (const char* text : utf8)
        texts.push_back(Cp1251(text));
    return texts;
}

// Every value comes from one seeded mt19937_64, whose output sequence the C++ standard fixes. Next
// draws its fields in a fixed order, so the same seed and film count always give the same films.
class FilmGenerator {
public:
    explicit FilmGenerator(std::uint64_t seed) : m_random(seed) {}

    TFilmRecord Next()
    {
        TFilmRecord film;
        // One draw in a hundred (only the value 0) gives a default record with every field empty.
        // No further draws are made for that film.
        if (Chance(1, 100))
            return film;   // a deleted film: both titles empty
        // For example, a draw of 0 to 84 out of 100 picks a Cyrillic title, and 85 to 99 picks a
        // Latin one.
        film.Title = Chance(85, 100) ? RussianTitle() : LatinTitle();
        film.OrigTitle = Chance(60, 100) ? LatinTitle() : QByteArray();
        film.Genre = MaybeEmpty(Pick(kGenres()), 5);
        film.Country = MaybeEmpty(Pick(kCountries()), 5);
        // Years run from 1925 to 2024 (1925 plus 0 to 99); three films in a hundred have none.
        film.Year = Chance(97, 100) ? QByteArray::number(1925 + int(Below(100))) : QByteArray();
        film.Format = Pick(kFormats());
        // Media is 1 for about 85 % of films. The rest get 2, 3 or 4 from 2 + Below(3).
        film.Media = std::uint8_t(Chance(85, 100) ? 1 : 2 + Below(3));
        // About 45 % of films have a comment. The inner Chance is drawn before Below, so about 5 %
        // of comments run 1 to 20 words and the rest 1 to 5.
        film.Comment = Chance(45, 100) ? Words(kCommentWords(), 1 + Below(Chance(5, 100) ? 20 : 5), " ") : QByteArray();
        film.Director = MaybeEmpty(Pick(kDirectors()), 10);
        // About 80 % of films get one to five actors joined by commas.
        film.Actors = Chance(80, 100) ? Words(kActors(), 1 + Below(5), ", ") : QByteArray();
        // The argument is evaluated before the call, so the value is picked first and the
        // empty-chance draw comes second. Both draws are made even when the field ends up empty.
        film.SQuality = MaybeEmpty(Pick(kQualities()), 20);
        film.VQuality = MaybeEmpty(Pick(kQualities()), 20);
        film.Length = MaybeEmpty(Pick(kLengths()), 25);
        film.Resolution = MaybeEmpty(Pick(kResolutions()), 25);
        film.SFormat = MaybeEmpty(Pick(kSoundFormats()), 25);
        film.TransQuality = MaybeEmpty(Pick(kTranslations()), 25);
        film.Size = MaybeEmpty(Pick(kSizes()), 25);
        return film;
    }

private:
    // The modulo by `bound` requires a bound above zero. Every list here is non-empty and every
    // literal bound is positive.
    std::uint64_t Below(std::uint64_t bound) { return m_random() % bound; }
    // True when a draw in [0, of) falls below `in`, which happens about in/of of the time. For
    // example, Chance(3, 100) is true for draws 0, 1 and 2.
    bool Chance(int in, int of) { return int(Below(std::uint64_t(of))) < in; }
    // The returned reference points into a static list, so it stays valid for the whole run.
    const QByteArray& Pick(const std::vector<QByteArray>& list) { return list[size_t(Below(list.size()))]; }
    QByteArray MaybeEmpty(const QByteArray& text, int emptyPercent) { return Chance(emptyPercent, 100) ? QByteArray() : text; }

    // Puts the separator between words only, never before the first. A count of zero would give an
    // empty text, but every caller passes at least one.
    QByteArray Words(const std::vector<QByteArray>& list, std::uint64_t count, const char* separator)
    {
        QByteArray text;
        for (std::uint64_t i = 0; i < count; ++i) {
            if (i > 0)
                text += separator;
            text += Pick(list);
        }
        return text;
    }

    // One to five words, now and then a sequel number, a subtitle or a whole sentence of a title
    // that runs past the 60-byte field.
    QByteArray Title(const std::vector<QByteArray>& first, const std::vector<QByteArray>& rest)
    {
        // Drawn before the word count, so it consumes a draw for every title, long or not.
        const bool longTitle = Chance(3, 100);
        QByteArray title = Pick(first);
        // A long title gets twelve extra words, thirteen in all. Otherwise it gets 0 to 4 extra
        // words, one to five in all.
        const std::uint64_t words = longTitle ? 12 : Below(5);
        for (std::uint64_t i = 0; i < words; ++i)
            title += " " + Pick(rest);
        // Each later branch draws only when the earlier ones fail, so a title gets at most one
        // suffix. A sequel number runs from 2 to 5.
        if (Chance(8, 100))
            title += " " + QByteArray::number(2 + int(Below(4)));
        else if (Chance(4, 100))
            title += ": " + Pick(first) + " " + Pick(rest);
        else if (Chance(1, 100))
            title += Cp1251("…");
        else if (Chance(1, 100))
            title += Cp1251(" №") + QByteArray::number(1 + int(Below(9)));
        return title;
    }

    QByteArray RussianTitle() { return Title(kRussianFirst(), kRussianRest()); }
    QByteArray LatinTitle() { return Title(kLatinFirst(), kLatinRest()); }

    // Static local, built and converted on its first call. The first-word and rest-word lists are
    // kept apart, so each title starts from its own short list.
    static const std::vector<QByteArray>& kRussianFirst()
    {
        static const auto list = List({"Брат", "Матрица", "Ёжик", "Война", "Солярис", "Сталкер", "Ирония", "Москва",
                                       "Белое", "Летят", "Служебный", "Кавказская", "Бриллиантовая", "Операция",
                                       "Иван", "Зеркало", "Андрей", "Жестокий", "Покровские", "Место", "Весна",
                                       "Афоня", "Мимино", "Гараж", "Собачье", "Тот", "Звёздные", "Чебурашка",
                                       "Остров", "Левиафан", "Возвращение", "Елена", "Нелюбовь", "Утомлённые",
                                       "Сибирский", "Двенадцать", "Экипаж", "Легенда", "Движение", "Холоп",
                                       "Ёлки", "Щит", "Эйфория", "Юность", "Яблоко", "Человек", "Шапито", "Цирк",
                                       "Королёв", "Дети", "Пираты", "Приключения", "Однажды", "Кин-дза-дза!",
                                       "«Весёлые", "Оно", "Аэлита", "Бег", "Вий", "Гусарская", "Добро"});
        return list;
    }
    static const std::vector<QByteArray>& kRussianRest()
    {
        static const auto list = List({"в", "тумане", "и", "мир", "судьбы", "слезам", "не", "верит", "солнце",
                                       "пустыни", "журавли", "роман", "пленница", "рука", "Ы", "детство", "Рублёв",
                                       "романс", "ворота", "встречи", "изменить", "нельзя", "на", "Заречной",
                                       "улице", "сердце", "самый", "Мюнхгаузен", "войны", "ХХ", "века",
                                       "солнцем", "цирюльник", "разгневанных", "мужчин", "о", "Коловрате", "вверх",
                                       "ребята»", "Капитана", "Гранта", "Электроника", "лето", "навсегда",
                                       "Алиса", "после", "дождя", "Ёлкин", "ёж", "Бабушки", "по", "полной",
                                       "программе", "Ералаш", "2:", "Часть", "последняя", "дальше", "тишина",
                                       "ЖИЗНЬ", "Моя", "любовь", "чужой", "МИРЫ", "Щукин", "Юрьев", "день"});
        return list;
    }
    static const std::vector<QByteArray>& kLatinFirst()
    {
        static const auto list = List({"The", "A", "Star", "Back", "Pulp", "Blade", "Lord", "Matrix", "Alien",
                                       "Inception", "Amélie", "Léon", "Once", "Life", "Zodiac", "Heat", "Fargo",
                                       "Memento", "Casablanca", "Psycho", "Vertigo", "Jaws", "Up", "Her", "Se7en",
                                       "Gladiator", "Titanic", "Avatar", "Interstellar", "Yesterday", "Quiz",
                                       "Das", "Le", "La", "Il", "Ghost", "Twin", "X-Men:", "12", "2001:", "O'Brien's",
                                       "Knight", "Kill", "Mad", "Night", "Eternal", "Lost", "No"});
        return list;
    }
    static const std::vector<QByteArray>& kLatinRest()
    {
        static const auto list = List({"of", "the", "Rings", "Wars", "to", "Future", "Fiction", "Runner", "Godfather",
                                       "Reloaded", "Revolutions", "in", "Translation", "Country", "for", "Old", "Men",
                                       "Upon", "Time", "America", "West", "is", "Beautiful", "Boot", "Dust",
                                       "Leben", "der", "Anderen", "Fabuleux", "Destin", "Vita", "Bella",
                                       "Sunshine", "Spotless", "Mind", "Space", "Odyssey", "Peaks", "Bill", "Vol.",
                                       "Max:", "Fury", "Road", "Dark", "Rises", "Club", "Show", "Dogs", "Country"});
        return list;
    }
    static const std::vector<QByteArray>& kGenres()
    {
        static const auto list = List({"Драма", "Комедия", "Боевик", "Триллер", "Фантастика", "Мультфильм",
                                       "Документальный", "Ужасы", "Мелодрама", "Детектив", "Приключения",
                                       "Военный", "Вестерн", "Мюзикл", "Сказка", "Comedy", "Drama", "Sci-Fi"});
        return list;
    }
    static const std::vector<QByteArray>& kCountries()
    {
        static const auto list = List({"Россия", "СССР", "США", "Франция", "Великобритания", "Германия", "Италия",
                                       "Япония", "Канада", "Испания", "Швеция", "Индия", "Китай", "Корея",
                                       "Россия, Франция", "США, Великобритания", "USA", "UK"});
        return list;
    }
    static const std::vector<QByteArray>& kFormats()
    {
        static const auto list = List({"DVD", "DivX", "XviD", "MPEG-4", "Blu-ray", "VHS", "AVI", "MKV", "DVD-5",
                                       "DVD-9", "VCD", "SVCD", "HDTV"});
        return list;
    }
    static const std::vector<QByteArray>& kCommentWords()
    {
        static const auto list = List({"режиссёрская", "версия", "подарок", "от", "Саши", "смотрели", "12.03.2009",
                                       "2", "серии", "оригинальная", "дорожка", "на", "диске", "бонусы", "есть",
                                       "рассинхрон", "звука", "взял", "у", "Пети", "вернуть!", "коллекционное",
                                       "издание", "box", "set", "director's", "cut", "subs", "EN", "RU", "—",
                                       "(лицензия)", "пиратка", "[HD]", "хорошая", "копия", "царапина"});
        return list;
    }
    static const std::vector<QByteArray>& kDirectors()
    {
        static const auto list = List({"Тарковский", "Рязанов", "Гайдай", "Михалков", "Балабанов", "Данелия",
                                       "Звягинцев", "Бондарчук", "Меньшов", "Захаров", "Германика", "Кончаловский",
                                       "Spielberg", "Kubrick", "Nolan", "Scorsese", "Tarantino", "Fincher",
                                       "Kurosawa", "Besson", "Jeunet", "Fellini", "Leone", "Lynch", "Coen"});
        return list;
    }
    static const std::vector<QByteArray>& kActors()
    {
        static const auto list = List({"Бодров", "Сухоруков", "Никулин", "Вицин", "Моргунов", "Миронов",
                                       "Папанов", "Мягков", "Брыльска", "Ахеджакова", "Янковский", "Абдулов",
                                       "Леонов", "Кикабидзе", "Басилашвили", "Гурченко", "Хабенский", "Машков",
                                       "Reeves", "Fishburne", "Moss", "Pacino", "De Niro", "Pitt", "Norton",
                                       "DiCaprio", "Hanks", "Streep", "Portman", "Tautou", "Reno"});
        return list;
    }
    static const std::vector<QByteArray>& kQualities()
    {
        static const auto list = List({"Отличное", "Хорошее", "Среднее", "Плохое", "5", "4", "3", "TS", "DVDRip"});
        return list;
    }
    static const std::vector<QByteArray>& kLengths()
    {
        static const auto list = List({"90 мин", "1:45", "120", "2:15:00", "95", "108 мин.", "3 ч"});
        return list;
    }
    static const std::vector<QByteArray>& kResolutions()
    {
        static const auto list = List({"720x576", "640x480", "1920x1080", "1280x720", "720x480", "640x272"});
        return list;
    }
    static const std::vector<QByteArray>& kSoundFormats()
    {
        static const auto list = List({"AC3 5.1", "MP3", "DTS", "Stereo", "Mono", "AC3 2.0", "AAC"});
        return list;
    }
    static const std::vector<QByteArray>& kTranslations()
    {
        static const auto list = List({"Дублированный", "Многоголосый", "Одноголосый", "Оригинал", "Субтитры",
                                       "Гоблин", "Профессиональный"});
        return list;
    }
    static const std::vector<QByteArray>& kSizes()
    {
        static const auto list = List({"700 МБ", "1.4 ГБ", "4.7", "1400", "8.5 ГБ", "2x700", "350"});
        return list;
    }

    // The only source of randomness, consumed strictly in call order.
    std::mt19937_64 m_random;
};

// `index` as four characters of 0-9 and a-z, the year field's width.
QByteArray FourSymbols(std::int64_t index)
{
    // Base-36 digits. Four places hold 36^4 = 1,679,616 values, so every index below 1,000,000
    // gets a text of its own.
    static const char kSymbols[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    QByteArray text(4, '0');
    // Fills the rightmost place first. For example, 42 = 1·36 + 6 becomes "0016".
    for (int place = 3; place >= 0; --place) {
        text[place] = kSymbols[index % 36];
        index /= 36;
    }
    return text;
}

} // namespace

TFilmRecord DistinctFilm(std::int64_t index)
{
    // Zero-pads to six digits, so 42 becomes "000042". rightJustified does not truncate, so longer
    // numbers stay whole.
    const QByteArray number = QByteArray::number(index).rightJustified(6, '0');
    // Each text is a CP1251 word, a space and the padded number, so every index yields distinct
    // texts.
    const auto numbered = [&](const char* utf8) { return Cp1251(utf8) + ' ' + number; };
    TFilmRecord film;
    film.Title = numbered("Фильм");
    film.OrigTitle = "Film " + number;
    film.Genre = numbered("Драма");
    film.Year = FourSymbols(index);
    film.Country = numbered("Страна");
    film.Format = "DVD-" + number;
    // Cycles 1 to 255 and never 0: index 0 gives 1, 254 gives 255, and 255 gives 1 again.
    film.Media = std::uint8_t(1 + index % 255);
    film.Comment = numbered("Комментарий");
    film.Director = numbered("Режиссёр");
    film.Actors = numbered("Актёр");
    film.SQuality = numbered("Звук");
    film.VQuality = numbered("Видео");
    // Uses the unpadded number; the unit suffix keeps it distinct from the other texts.
    film.Length = QByteArray::number(index) + Cp1251(" мин");
    film.Resolution = "720x" + number;
    film.SFormat = "AC3 " + number;
    film.TransQuality = numbered("Перевод");
    film.Size = QByteArray::number(index) + Cp1251(" МБ");
    return film;
}

bool WriteGeneratedCatalogue(const QString& path, std::int64_t films, std::uint64_t seed)
{
    // Records are gathered in memory and written 8192 at a time rather than one by one.
    constexpr std::int64_t kChunkFilms = 8192;
    // QSaveFile writes to a temporary file and replaces `path` only on commit. An early return
    // discards the partial file and leaves any existing catalogue as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    FilmGenerator generator(seed);
    QByteArray chunk;
    // Reserving room for a full chunk means appends never reallocate. clear on QByteArray may
    // release that reserve after each write.
    chunk.reserve(qsizetype(kChunkFilms) * kFilmRecordSize);
    for (std::int64_t i = 0; i < films; ++i) {
        const TFilmRecordBytes bytes = EncodeFilmRecord(generator.Next());
        chunk.append(bytes.data(), kFilmRecordSize);
        // Writes when the chunk is full or after the last film. For example, 10000 films give one
        // write of 8192 records and one of 1808. With zero films nothing is written and an empty
        // file is committed.
        if (chunk.size() >= qsizetype(kChunkFilms) * kFilmRecordSize || i + 1 == films) {
            if (file.write(chunk) != chunk.size())
                return false;
            chunk.clear();
        }
    }
    // Reports whether the finished file replaced `path`.
    return file.commit();
}

} // namespace kadrix::bench
