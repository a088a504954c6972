#include "gui/about_dlg.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "gui/about_images.h"
#include "gui/hyperlink.h"

const char* const CAboutDlg::url_top = "https://en.wikipedia.org/wiki/Local_Interconnect_Network";
const char* const CAboutDlg::url_left = "https://www.iso.org/standard/61222.html";
const char* const CAboutDlg::url_right = "https://www.volvocars.com/";

namespace {

QLabel* paragraph(const QString& text, const char* name, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setWordWrap(true);
    return label;
}

CHyperLink* image_link(const QPixmap& image, const char* url, const char* name, QWidget* parent) {
    auto* link = new CHyperLink(parent);
    link->setObjectName(name);
    link->setPixmap(image);
    link->set_url(QString::fromLatin1(url));
    return link;
}

} // namespace

CAboutDlg::CAboutDlg(tarvek::Profile& profile, QWidget* parent)
    : QDialog(parent), profile_(profile) {
    setWindowTitle(tr("About Tarvek"));

    link_top_ = image_link(draw_lin_waveform(520, 96), url_top, "link_top", this);
    link_left_ = image_link(draw_node_cluster(120, 100), url_left, "link_left", this);
    link_right_ = image_link(draw_vehicle(120, 100), url_right, "link_right", this);

    // The title keeps the dialog's own font until the first tick, then turns large.
    title_ = new QLabel(QStringLiteral("Tarvek"), this);
    title_->setObjectName("title");

    auto* version = new QLabel(tr("Version %1").arg(QStringLiteral(TARVEK_VERSION)), this);
    version->setObjectName("version");
    auto* description = paragraph(
        tr("A LIN bus monitor and test tool: it shows every frame on the bus as a log and as "
           "a table per identifier, sends test frames, reads LIN description files and runs "
           "their schedule tables as bus master."),
        "description", this);
    auto* disclaimer_1 = paragraph(
        tr("Tarvek sends onto the bus only what you ask it to send. Run tests on a bench or a "
           "parked vehicle, never on one that is being driven: a wrong frame can make a "
           "control unit act."),
        "disclaimer_1", this);
    auto* disclaimer_2 = paragraph(
        tr("Tarvek comes without any warranty. The links below lead to public pages about the "
           "LIN bus; their owners have no part in this program and do not endorse it."),
        "disclaimer_2", this);

    welcome_check_ = new QCheckBox(tr("Don't display dialog at program startup"), this);
    welcome_check_->setObjectName("welcome_check");
    welcome_check_->setChecked(profile_.get_int(tarvek::profile_section, tarvek::key_welcome, 0) !=
                               0);
    connect(welcome_check_, &QCheckBox::clicked, this, &CAboutDlg::welcome_clicked);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName("ok_button");
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto* head = new QVBoxLayout;
    head->addWidget(title_);
    head->addWidget(version);
    head->addWidget(description);

    auto* middle = new QHBoxLayout;
    middle->addWidget(link_left_, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->addWidget(disclaimer_1);
    texts->addWidget(disclaimer_2);
    texts->addStretch();
    middle->addLayout(texts, 1);
    middle->addWidget(link_right_, 0, Qt::AlignTop);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(welcome_check_);
    bottom->addStretch();
    bottom->addWidget(buttons);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(link_top_, 0, Qt::AlignHCenter);
    layout->addLayout(head);
    layout->addSpacing(6);
    layout->addLayout(middle);
    layout->addSpacing(6);
    layout->addLayout(bottom);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    title_timer_.setObjectName("title_timer");
    title_timer_.setInterval(title_delay_ms);
    connect(&title_timer_, &QTimer::timeout, this, &CAboutDlg::show_title);
    title_timer_.start();
}

void CAboutDlg::show_title() {
    title_timer_.stop();
    title_->setText(QStringLiteral("Tarvek"));
    // Verdana where it is installed, else the nearest sans face fontconfig offers.
    QFont font;
    font.setFamilies({QStringLiteral("Verdana"), QStringLiteral("DejaVu Sans")});
    font.setPixelSize(30);
    font.setWeight(QFont::Black);
    font.setItalic(true);
    title_->setFont(font);
}

void CAboutDlg::welcome_clicked(bool checked) {
    profile_.set_int(tarvek::profile_section, tarvek::key_welcome, checked ? 1 : 0);
}
