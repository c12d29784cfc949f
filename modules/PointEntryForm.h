#pragma once
// The point-entry window: one archer's identity on top, his arrows by round and end with running sums, the
// range tree of lanes and archers on the left, Prior and Next at the bottom. Greenrange and Duelmatch lay it
// out from their own description.

#include "ImageList.h"
#include "PointEntryLayout.h"
#include "TallyxEnd.h"
#include "uTallyxClasses.h"

#include <QList>
#include <QWidget>

#include <memory>
#include <vector>

class QLabel;
class QFrame;
class QTreeWidget;
class QTreeWidgetItem;
class TdmTallyx;
class TPointEdit;
class TRoundPanel;
class TSumEdit;

namespace ui {
class ModalButton;
}

class TPointEntryForm : public QWidget, public TStoresAsTallyxEnds
{
    Q_OBJECT
public:
    // Lays the window out and runs the creation step on `dataModule`, the host's data module; an error of the
    // creation step is shown and the window is made all the same.
    TPointEntryForm(const TPointEntryLayout &layout, TdmTallyx *dataModule);
    ~TPointEntryForm() override;

    QFrame *Panel1;
    QLabel *lblIDVal, *lblLaneVal, *lblNameVal, *lblBowTypeVal, *lblCountryVal, *lblSexVal, *lblAgeClassVal,
        *lblShootingClassVal;
    QFrame *Panel2;
    ui::ModalButton *dxBtnNext;
    ui::ModalButton *dxBtnPrior;
    QTreeWidget *fctvRange;
    QList<TRoundPanel *> RoundPanels;
    TSumEdit *seTotal = nullptr;
    // Lane and archer pictures of the range tree.
    ui::ImageList ilArchers;

    // The archer shown, every point edit in round and arrow order, and whether a key reached the key filter
    // (or the user changed a text otherwise) since the archer was loaded.
    std::unique_ptr<TArcher> FArcher;
    QList<TPointEdit *> FPointEdits;
    bool FChanged = false;

    TdmTallyx *HostDataModule() const { return m_dm; }
    // The data module of a later call of OpenFormPoints: the window works on it from now on.
    void SetHostDataModule(TdmTallyx *dataModule);
    // Whether the archer shown was read completely; only such an archer is ever stored.
    bool ArcherLoaded() const { return m_loaded; }
    // As Tallyx ends (TallyxEnd.h): the archer shown when arrows typed for him may not be stored yet; his
    // arrows stored as the close step stores them.
    QString NotStored() const override;
    QString StoreAsTallyxEnds(bool close) override;
    bool MayBeStored() const override { return m_storeUndecided; }

    void FormCreate();
    void ShowArcher(TArcher *archer);
    void AllowOnlyArcheryValues(QObject *sender, QChar &key);
    void pe1Change(QObject *sender);
    void ClearPointEdits();
    void SetParameters(const QString &, const QString &) {}
    static int ComparePointEdits(const TPointEdit *a, const TPointEdit *b);

    void CollectPoints();
    void dxBtnNextClick();
    void dxBtnPriorClick();
    void FormKeyDown(int key);
    void fctvRangeChange(QTreeWidgetItem *node);
    void fctvRangeClick();
    void FillRangeTree();
    void FormShow();
    // The close step: stores the archer shown; an error or a failed store leaves the window open.
    void FormClose();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildTopPanel();
    void buildBottomPanel();
    void buildRangeTree();
    void buildRoundPanel(int round);
    void wireSums();
    void setLoaded(bool loaded);
    // Stores the archer shown when changed, after finding him in the archer query again. False when he is no
    // longer there (told; nothing stored). A failed store ends the calling handler with him still shown;
    // `again` is the message's hint on how to store the values shown ("Move on again").
    bool StoreStep(const QString &again);
    // Ends the store: told with `again`, or kept for Tallyx when it ends.
    [[noreturn]] void RefuseStore(const QString &cause, const QString &again);
    void LoadStep();
    void Move(bool forward);
    QString ArcherTitle() const;
    // Sets many edits at once: each sum is recalculated once at the end, along its chain, instead of once per
    // edit; only sums whose addends changed are touched, as one by one.
    void beginBulk() { m_bulk = true; }
    void endBulk();
    // The archer just read completely: his arrows as loaded are noted, then shown.
    void ShowLoadedArcher();
    // Empties the edits that no arrow of FArcher's Results fills.
    void ClearUncoveredEdits();

    const TPointEntryLayout &m_layout;
    TdmTallyx *m_dm;
    bool m_loaded = false;
    // Storing as Tallyx ends: a store that met a lost connection is tried once more at once, and a failed
    // store is not told but kept in m_storeFailure for Tallyx.
    bool m_closingTallyx = false;
    QString m_storeFailure;
    // A store of the values shown lost its commit's answer: they may be stored already, until a store ends
    // or another archer is shown.
    bool m_storeUndecided = false;
    // The arrows as read for the archer shown, and whose they are: what "changed here" is measured against.
    std::vector<TArcheryPoint> m_loadedArrows;
    qint32 m_editsArcherID = -1;
    bool m_centred = false;
    bool m_bulk = false;
    QList<TSumEdit *> m_dirty;
};
