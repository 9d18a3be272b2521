// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/history/catalogue_backups.h"

#include "store/file/file_copy.h"
#include "store/record/film_record.h"
#include "store/file/file_paths.h"
#include "store/file/record_file.h"
#include "store/file/record_reader.h"
#include "store/file/save_file.h"
#include "store/store_log.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <system_error>

namespace kadrix {

namespace {

const QString kNameFormat = QStringLiteral("yyyyMMdd-HHmmss-zzz");
const QString kGenerationSuffix = QStringLiteral(".dat");
const QString kPartPrefix = QStringLiteral("~");
const QString kPartSuffix = QStringLiteral(".part");
// A temporary copy older than this was left by a run that ended while copying.
constexpr int kStalePartSeconds = 600;
// How far ahead of the clock a generation's name may lie and still be the present.
constexpr int kPresentSeconds = 60;
constexpr int kNameChars = 64;
constexpr qint64 kBlockBytes = qint64(1) << 20;

std::filesystem::path FsPath(const QString& path)
{
    return std::filesystem::path(path.toStdU16String());
}

QString Reason(const std::error_code& error)
{
    return QString::fromStdString(error.message());
}

// The path that names the file wherever it is reached from: links and "." and ".." resolved.
QString AbsoluteKey(const QString& path)
{
    const QFileInfo info(path);
    QString key = info.canonicalFilePath();
    if (key.isEmpty())
        key = QDir::cleanPath(info.absoluteFilePath());
#ifdef _WIN32
    key = key.toLower();
#endif
    return key;
}

bool IsGenerationName(const QString& name)
{
    static const QRegularExpression pattern(QStringLiteral("^\\d{8}-\\d{6}-\\d{3}\\.dat$"));
    return pattern.match(name).hasMatch();
}

QDateTime GenerationTime(const QString& name)
{
    QDateTime made = QDateTime::fromString(name.left(name.size() - kGenerationSuffix.size()), kNameFormat);
    made.setTimeSpec(Qt::UTC);
    return made.toLocalTime();
}

// True when a generation named `made` ranks above one named `other`: the later moment, except
// that a name later than `now` was given before the clock was set back and so ranks below every
// name up to now (among themselves, such names keep their order). A name a little ahead, as two
// copies made within one millisecond get, is still the present.
bool RanksAbove(const QDateTime& made, const QDateTime& other, const QDateTime& now)
{
    const QDateTime present = now.addSecs(kPresentSeconds);
    const bool future = made > present;
    const bool otherFuture = other > present;
    if (future != otherFuture)
        return otherFuture;
    return made > other;
}

// The folder's name inside the backup folder.
QString SubfolderName(const QString& folder)
{
    return QFileInfo(folder).fileName();
}

bool IsPartName(const QString& name)
{
    return name.startsWith(kPartPrefix) && name.endsWith(kPartSuffix);
}

// The generations in one catalogue's folder (a real folder in `root`), newest first; only regular
// files count, a link under a generation's name is passed over.
std::vector<TGeneration> GenerationsIn(const QString& root, const QString& sub, const QDateTime& now)
{
    std::vector<TGeneration> generations;
    const QString folder = root + QLatin1Char('/') + sub;
    for (const TFolderEntry& entry : RealFolderEntries(root, sub)) {
        if (entry.Regular && IsGenerationName(entry.Name))
            generations.push_back({folder + QLatin1Char('/') + entry.Name, GenerationTime(entry.Name), entry.Size,
                                   entry.DiskBytes});
    }
    std::sort(generations.begin(), generations.end(), [&](const TGeneration& a, const TGeneration& b) {
        return a.Made != b.Made ? RanksAbove(a.Made, b.Made, now) : a.Path > b.Path;
    });
    return generations;
}

// Removes the regular file `path` (in a real folder of `root`), if one is there; a file that stays
// (and so takes room or leaves a part behind) is logged with the system's reason.
bool RemoveFileIn(const QString& root, const QString& path, const char* what)
{
    const QFileInfo info(path);
    const QString reason = RemoveRegularFile(root, SubfolderName(info.path()), info.fileName());
    if (reason.isEmpty())
        return true;
    qCWarning(lcStore).noquote() << "could not remove" << what << path << ":" << reason;
    return false;
}

// Removes a file this run made, if it is still there, logging a failure.
void RemoveFile(const QString& path, const char* what)
{
    QFile file(path);
    if (!AnythingAt(path) || file.remove())
        return;
    qCWarning(lcStore).noquote() << "could not remove" << what << path << ":" << file.errorString();
}

// A backup that could not be made, logged with the file and the system's reason.
TBackupResult NotBackedUp(const QString& path, const QString& reason)
{
    qCWarning(lcStore).noquote() << "could not make a backup at" << path << ":" << reason;
    return TBackupResult::Failed(path, reason);
}

// Removes the temporary copies that runs ended while making, in every catalogue's folder: a part
// not written for longer than a copy at work ever pauses (or dated so far ahead of the clock) is
// left over; a recent one may be another copy of the program at work.
void RemoveStaleParts(const QString& root, const QDateTime& now)
{
    const std::int64_t nowMs = now.toMSecsSinceEpoch();
    for (const TFolderEntry& folder : RealFolderEntries(root)) {
        if (!folder.Folder)
            continue;
        for (const TFolderEntry& entry : RealFolderEntries(root, folder.Name)) {
            if (entry.Regular && IsPartName(entry.Name)
                && std::abs(nowMs - entry.ModifiedMs) > std::int64_t(kStalePartSeconds) * 1000)
                RemoveFileIn(root, root + QLatin1Char('/') + folder.Name + QLatin1Char('/') + entry.Name,
                             "the stale part");
        }
    }
}

// True when both files hold the same bytes.
bool SameBytes(const QString& a, const QString& b)
{
    QFile first(a);
    QFile second(b);
    if (!first.open(QIODevice::ReadOnly | QIODevice::Unbuffered) || !second.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return false;
    if (first.size() != second.size())
        return false;
    std::vector<char> left(static_cast<size_t>(kBlockBytes));
    std::vector<char> right(static_cast<size_t>(kBlockBytes));
    for (;;) {
        const qint64 got = first.read(left.data(), kBlockBytes);
        if (got < 0 || second.read(right.data(), got) != got)
            return false;
        if (got == 0)
            return true;
        if (std::memcmp(left.data(), right.data(), size_t(got)) != 0)
            return false;
    }
}

// The records of a catalogue file asked by index, in increasing order, read a block at a time; a
// short last record is not a record.
class RecordBlocks {
public:
    explicit RecordBlocks(const QString& path) : m_file(path) {}

    // Missing is an empty catalogue; false only for a file that exists and cannot be read.
    bool Open(bool missingIsEmpty)
    {
        if (missingIsEmpty && !FileExists(m_file.fileName()))
            return true;
        if (!m_file.open(QIODevice::ReadOnly) || !m_records.Open(m_file))
            return false;
        m_reader.emplace(m_records, kFilmRecordSize, kRecords);
        return true;
    }

    // The record at `index`, or null past the end; indexes are asked in increasing order.
    const char* Record(std::int64_t index)
    {
        while (m_reader && index >= m_reader->End()) {
            if (!m_reader->Next()) {
                m_failed = m_reader->Failed();
                m_reader.reset();
            }
        }
        return m_reader && index >= m_reader->First() ? m_reader->Record(index - m_reader->First()) : nullptr;
    }

    bool Failed() const { return m_failed; }

private:
    static constexpr int kRecords = 2048;
    QFile m_file;
    RecordFile m_records{kFilmRecordSize};
    std::optional<RecordReader> m_reader;   // none before the open and after the end
    bool m_failed = false;
};

// Tells the progress of a comparison how many records of the longer file are compared.
class CompareSteps {
public:
    CompareSteps(const TProgress& progress, const QString& first, const QString& second)
        : m_progress(progress)
        , m_total(progress ? std::max(QFileInfo(first).size(), QFileInfo(second).size()) / kFilmRecordSize : 0)
    {
    }
    // False once the progress said stop.
    bool At(std::int64_t record)
    {
        if (m_progress && record % kStepRecords == 0)
            return m_progress(std::min(record, m_total), m_total);
        return true;
    }
    bool Finish() { return !m_progress || m_progress(m_total, m_total); }

private:
    static constexpr std::int64_t kStepRecords = 2048;
    const TProgress& m_progress;
    std::int64_t m_total;
};

} // namespace

TCatalogueBackups::TCatalogueBackups(QString folder, TBackupLimits limits)
    : m_folder(QDir::cleanPath(std::move(folder)))
    , m_limits(limits)
    , m_now([] { return QDateTime::currentDateTimeUtc(); })
{
}

QString TCatalogueBackups::GenerationsFolder(const QString& cataloguePath) const
{
    const QString key = AbsoluteKey(cataloguePath);
    const QByteArray hash = QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha1).toHex().left(8);
    QString name = QFileInfo(key).fileName().left(kNameChars);
    return m_folder + QLatin1Char('/') + name + QLatin1Char('-') + QString::fromLatin1(hash);
}

QString TCatalogueBackups::RunKey(const QString& cataloguePath) const
{
    return GenerationsFolder(cataloguePath);
}

TBackupResult TCatalogueBackups::BackUpBeforeFirstChange(const QString& cataloguePath, const TProgress& progress)
{
    const QString key = RunKey(cataloguePath);
    if (m_doneThisRun.contains(key))
        return TBackupResult::Of(BackupOutcome::DoneThisRun);
    TBackupResult result = BackUp(cataloguePath, {}, progress);
    if (result.Ok())
        m_doneThisRun.insert(key);
    return result;
}

void TCatalogueBackups::GoOnWithoutBackup(const QString& cataloguePath)
{
    m_doneThisRun.insert(RunKey(cataloguePath));
}

TBackupResult TCatalogueBackups::BackUp(const QString& cataloguePath, const QString& keep, const TProgress& progress)
{
    // Nothing to keep: no file, an empty one, or one that cannot be read (nor then changed).
    if (!IsUsableFilePath(cataloguePath) || !FileExists(cataloguePath))
        return TBackupResult::Of(BackupOutcome::NotNeeded);
    {
        QFile catalogue(cataloguePath);
        if (!catalogue.open(QIODevice::ReadOnly) || catalogue.size() == 0)
            return TBackupResult::Of(BackupOutcome::NotNeeded);
    }

    const QString folder = GenerationsFolder(cataloguePath);
    std::error_code error;
    std::filesystem::create_directories(FsPath(folder), error);
    if (error)
        return NotBackedUp(folder, Reason(error));
    // A link planted under the folder's name would take the copy outside the backups.
    if (!IsRealFolder(folder))
        return NotBackedUp(folder, QStringLiteral("Not a folder of its own but a link"));
    const QDateTime now = m_now();
    RemoveStaleParts(m_folder, now);

    const std::vector<TGeneration> generations = GenerationsIn(m_folder, SubfolderName(folder), now);
    if (!generations.empty() && SameBytes(generations.front().Path, cataloguePath))
        return TBackupResult::Of(BackupOutcome::Identical, generations.front().Path);

    // The copy takes what the catalogue takes on disk (its holes stay holes): a copy that would
    // not fit is refused before any byte of it is written, so the person is asked first.
    const std::int64_t needed = FileDiskBytes(cataloguePath);
    const std::int64_t free = FreeDiskBytes(folder);
    if (needed >= 0 && free >= 0 && needed > free)
        return NotBackedUp(folder, QStringLiteral("Not enough free space for the copy: it needs %1 bytes, %2 are free")
                                       .arg(needed)
                                       .arg(free));

    // A moment not yet taken by a generation or a part (nor by a link planted under either name):
    // two backups within a millisecond get the next one.
    QDateTime moment = now.toUTC();
    QString generation;
    QString part;
    do {
        const QString name = moment.toString(kNameFormat) + kGenerationSuffix;
        generation = folder + QLatin1Char('/') + name;
        part = folder + QLatin1Char('/') + kPartPrefix + name + kPartSuffix;
        moment = moment.addMSecs(1);
    } while (AnythingAt(generation) || AnythingAt(part));

    const TWriteResult copied = CopyFileBytes(cataloguePath, part, progress);
    if (copied.Failure() == WriteFailure::Cancelled) {
        qCInfo(lcStore).noquote() << "the backup of" << cataloguePath << "was cancelled; no copy was made";
        return TBackupResult::Of(BackupOutcome::Cancelled);
    }
    if (!copied)
        return NotBackedUp(copied.Path(), copied.Reason());
    std::filesystem::rename(FsPath(part), FsPath(generation), error);
    if (error) {
        RemoveFile(part, "the part");
        return NotBackedUp(generation, Reason(error));
    }
    // Old generations go only now that the new one is complete.
    ApplyLimits(keep, generation);
    return TBackupResult::Of(BackupOutcome::Made, generation);
}

std::vector<TGeneration> TCatalogueBackups::Generations(const QString& cataloguePath) const
{
    return GenerationsIn(m_folder, SubfolderName(GenerationsFolder(cataloguePath)), m_now());
}

void TCatalogueBackups::ApplyLimits(const QString& keep, const QString& made) const
{
    const QString kept = QDir::cleanPath(keep);
    const QString madeNow = QDir::cleanPath(made);
    const auto isProtected = [&](const TGeneration& generation) {
        const QString path = QDir::cleanPath(generation.Path);
        return path == kept || path == madeNow;
    };
    const QDateTime now = m_now();
    struct Candidate {
        TGeneration Generation;
        bool Newest = false;
    };
    std::vector<Candidate> left;
    // Temporary copies still at work take room too; they are counted, never removed here.
    std::int64_t total = 0;
    for (const TFolderEntry& folder : RealFolderEntries(m_folder)) {
        if (!folder.Folder)
            continue;
        for (const TFolderEntry& entry : RealFolderEntries(m_folder, folder.Name)) {
            if (entry.Regular && IsPartName(entry.Name))
                total += entry.DiskBytes;
        }
        const std::vector<TGeneration> generations = GenerationsIn(m_folder, folder.Name, now);
        QSet<QDate> days;
        for (size_t i = 0; i < generations.size(); ++i) {
            const TGeneration& generation = generations[i];
            const QDate day = generation.Made.date();
            // Newest first: the first generation of a day is that day's newest.
            const bool newestOfDay = !days.contains(day) && days.size() < m_limits.DaysKept;
            if (newestOfDay)
                days.insert(day);
            const bool keptByRules = int(i) < m_limits.NewestKept || newestOfDay || isProtected(generation);
            if (keptByRules)
                left.push_back({generation, i == 0});
            else
                RemoveFileIn(m_folder, generation.Path, "the generation");
        }
    }

    for (const Candidate& candidate : left)
        total += candidate.Generation.DiskBytes;
    if (total <= m_limits.MostBytes)
        return;
    // Oldest first, in the order the generations rank.
    std::sort(left.begin(), left.end(), [&](const Candidate& a, const Candidate& b) {
        return RanksAbove(b.Generation.Made, a.Generation.Made, now);
    });
    for (const Candidate& candidate : left) {
        if (total <= m_limits.MostBytes)
            break;
        if (candidate.Newest || isProtected(candidate.Generation))
            continue;
        if (RemoveFileIn(m_folder, candidate.Generation.Path, "the generation"))
            total -= candidate.Generation.DiskBytes;
    }
}

TWriteResult TCatalogueBackups::CopyGeneration(const TGeneration& generation, const QString& target,
                                               const TProgress& progress) const
{
    QFile in(generation.Path);
    if (!in.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return TWriteResult::Failed(WriteFailure::NotRead, generation.Path, in.errorString());
    bool stopped = false;
    const TWriteResult written = SaveWholeFile(target, [&](QIODevice& out) {
        const std::int64_t total = in.size();
        std::vector<char> buffer(static_cast<size_t>(kBlockBytes));
        for (std::int64_t copied = 0;;) {
            // Stopped, even at the end, the copy is not put in place.
            if (progress && !progress(copied, total)) {
                stopped = true;
                return false;
            }
            const qint64 got = in.read(buffer.data(), kBlockBytes);
            if (got < 0)
                return false;
            if (got == 0)
                return true;
            if (out.write(buffer.data(), got) != got)
                return false;
            copied += got;
        }
    });
    if (stopped) {
        qCInfo(lcStore).noquote() << "writing the copy" << generation.Path << "to" << target << "was cancelled";
        return TWriteResult::Failed(WriteFailure::Cancelled, target, {});
    }
    return written;
}

TRestoreResult TCatalogueBackups::Restore(const TGeneration& generation, const QString& cataloguePath,
                                          const TProgress& progress)
{
    TBackupResult backup = BackUp(cataloguePath, generation.Path, ProgressPart(progress, 0, 2));
    if (backup.Outcome() == BackupOutcome::Cancelled)
        return {std::move(backup), TWriteResult::Failed(WriteFailure::Cancelled, cataloguePath, {})};
    if (!backup)
        return {std::move(backup), TWriteResult::Failed(WriteFailure::NotWritten, cataloguePath, {})};
    // The state before the restore: a new generation, or the newest when it holds the same bytes.
    if (!backup.Path().isEmpty())
        MarkMadeBeforeRestore(backup.Path());
    return {std::move(backup), CopyGeneration(generation, cataloguePath, ProgressPart(progress, 1, 2))};
}

namespace {

// The empty marker beside a generation made just before a restore: the generation's name and this.
const QString kBeforeRestoreSuffix = QStringLiteral(".before-restore");

} // namespace

bool TCatalogueBackups::MadeBeforeRestore(const TGeneration& generation)
{
    return QFileInfo::exists(generation.Path + kBeforeRestoreSuffix);
}

void TCatalogueBackups::MarkMadeBeforeRestore(const QString& generationPath)
{
    // A mark whose generation the keep rules removed would otherwise stay for good.
    const QFileInfo generation(generationPath);
    const QFileInfoList marks = generation.dir().entryInfoList({QStringLiteral("*") + kBeforeRestoreSuffix},
                                                               QDir::Files | QDir::Hidden);
    for (const QFileInfo& mark : marks) {
        const QString marked = mark.filePath().chopped(kBeforeRestoreSuffix.size());
        if (!QFileInfo::exists(marked))
            RemoveFile(mark.filePath(), "the mark of a generation gone");
    }
    // The mark only labels the generation: one that cannot be made is logged, and the restore goes
    // on. It is only ever created, never opened where something already stands (a link included).
    QFile mark(generationPath + kBeforeRestoreSuffix);
    if (QFileInfo(mark.fileName()).exists() || QFileInfo(mark.fileName()).isSymLink())
        return;
    if (!mark.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        qCWarning(lcStore).noquote() << "could not mark" << generationPath << "as made before a restore:" << mark.errorString();
}

namespace {

enum class TPairWalk { Failed, Cancelled, Read };

// Walks a generation and the catalogue record by record, to the end of the longer, handing each
// pair to `visit` (a record past a file's end is null; a deleted one is no film).
template <typename Visit>
TPairWalk WalkRecordPairs(const QString& generationPath, const QString& cataloguePath, const TProgress& progress,
                          Visit&& visit)
{
    RecordBlocks generation(generationPath);
    RecordBlocks catalogue(cataloguePath);
    if (!generation.Open(false) || !catalogue.Open(true))
        return TPairWalk::Failed;
    CompareSteps steps(progress, generationPath, cataloguePath);
    for (std::int64_t index = 0;; ++index) {
        if (!steps.At(index))
            return TPairWalk::Cancelled;
        const char* then = generation.Record(index);
        const char* now = catalogue.Record(index);
        if (!then && !now)
            break;
        visit(index, then, now, then && !IsDeletedRecord(then), now && !IsDeletedRecord(now));
    }
    if (generation.Failed() || catalogue.Failed())
        return TPairWalk::Failed;
    return steps.Finish() ? TPairWalk::Read : TPairWalk::Cancelled;
}

// The result of a walk: what was gathered when it was read whole, otherwise an empty one that says
// whether it was cancelled.
template <typename Result>
Result Walked(TPairWalk walk, Result gathered)
{
    if (walk == TPairWalk::Read) {
        gathered.Read = true;
        return gathered;
    }
    Result result;
    result.Cancelled = walk == TPairWalk::Cancelled;
    return result;
}

} // namespace

TGenerationSummary CompareGeneration(const QString& generationPath, const QString& cataloguePath,
                                     const TProgress& progress)
{
    TGenerationSummary summary;
    const TPairWalk walk = WalkRecordPairs(generationPath, cataloguePath, progress,
        [&](std::int64_t, const char* then, const char* now, bool filmThen, bool filmNow) {
            summary.Films += filmThen ? 1 : 0;
            if (filmThen && !filmNow)
                ++summary.Removed;
            else if (!filmThen && filmNow)
                ++summary.Added;
            else if (filmThen && filmNow && std::memcmp(then, now, kFilmRecordSize) != 0)
                ++summary.Changed;
        });
    return Walked(walk, std::move(summary));
}

TGenerationDifferences ListGenerationDifferences(const QString& generationPath, const QString& cataloguePath,
                                                 const TProgress& progress)
{
    // A film is named by its title, or its original title when it has none.
    const auto titleOf = [](const char* record) {
        const std::string_view title = ColumnText(record, ColTitle);
        const std::string_view named = title.empty() ? ColumnText(record, ColOrigTitle) : title;
        return QByteArray(named.data(), qsizetype(named.size()));
    };
    TGenerationDifferences differences;
    const TPairWalk walk = WalkRecordPairs(generationPath, cataloguePath, progress,
        [&](std::int64_t index, const char* then, const char* now, bool filmThen, bool filmNow) {
            TFilmDifference film;
            film.Index = index;
            if (filmThen && !filmNow) {
                film.What = TFilmDifference::Removed;
                film.Title = titleOf(then);
            } else if (!filmThen && filmNow) {
                film.What = TFilmDifference::Added;
                film.Title = titleOf(now);
            } else if (filmThen && filmNow && std::memcmp(then, now, kFilmRecordSize) != 0) {
                film.What = TFilmDifference::Changed;
                film.Title = titleOf(now);
                for (int column = 0; column < kColumnCount; ++column) {
                    if (ColumnText(then, column) != ColumnText(now, column))
                        film.Columns |= std::uint32_t(1) << column;
                }
            } else {
                return;
            }
            differences.Films.push_back(std::move(film));
        });
    return Walked(walk, std::move(differences));
}

} // namespace kadrix
