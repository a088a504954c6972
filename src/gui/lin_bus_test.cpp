#include "gui/lin_bus_test.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "gui/port_choice.h"

namespace {

QPushButton* make_button(QWidget* parent, const char* text, const char* name) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setAutoDefault(false);
    return button;
}

QLabel* make_label(QWidget* parent, const char* text, const char* name, QWidget* buddy) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setBuddy(buddy);
    return label;
}

QGroupBox* make_group(QWidget* parent, const char* title, const char* name, QButtonGroup* group,
                      std::initializer_list<std::pair<const char*, const char*>> buttons) {
    auto* box = new QGroupBox(title, parent);
    box->setObjectName(name);
    auto* layout = new QVBoxLayout(box);
    int id = 0;
    for (const auto& [text, object_name] : buttons) {
        auto* radio = new QRadioButton(text, box);
        radio->setObjectName(object_name);
        group->addButton(radio, id++);
        layout->addWidget(radio);
    }
    group->button(0)->setChecked(true);
    return box;
}

} // namespace

LinBusTest::LinBusTest(tarvek::TransceiverHost& host, QWidget* parent)
    : QDialog(parent), host_(host) {
    setWindowTitle("LIN TestRoutines");
    setObjectName("lin_bus_test");
    port_ = new PortChoice(host_, this);

    identifier_ = new QLineEdit(this);
    identifier_->setObjectName("identifier");
    identifier_->setMaxLength(2);
    identifier_->setValidator(
        new QRegularExpressionValidator(QRegularExpression("[0-9A-Fa-f]{0,2}"), identifier_));
    length_ = new QLineEdit("0", this);
    length_->setObjectName("length");
    length_->setMaxLength(1);
    // The frame buffer holds eight data bytes.
    length_->setValidator(new QIntValidator(0, 8, length_));
    master_data_ = new QLineEdit(this);
    master_data_->setObjectName("master_data");
    master_data_->setMaxLength(40);

    format_ = new QButtonGroup(this);
    auto* format_box = make_group(this, "Dataformat", "dataformat", format_,
                                  {{"&HEX-Byte", "hex_byte"},
                                   {"decimal-&Byte", "decimal_byte"},
                                   {"deci&mal-Integer", "decimal_integer"}});
    checksum_ = new QButtonGroup(this);
    auto* checksum_box = make_group(this, "Checksum", "checksum", checksum_,
                                    {{"cl&assic", "classic"}, {"e&nhanced", "enhanced"}});
    send_twice_ = new QCheckBox("s&end twice", this);
    send_twice_->setObjectName("send_twice");

    auto* hint = new QLabel("select Dataformat, seperat through blanks!", this);
    hint->setObjectName("hint");
    hint->setAlignment(Qt::AlignCenter);
    QPalette blue = hint->palette();
    blue.setColor(QPalette::WindowText, Qt::blue);
    hint->setPalette(blue);
    // Where the master data stopped reading; an input that reads only partly is otherwise
    // invisible.
    parse_note_ = new QLabel(this);
    parse_note_->setObjectName("parse_note");
    parse_note_->setWordWrap(true);
    send_status_ = new QLabel(this);
    send_status_->setObjectName("send_status");

    auto* testframe = make_button(this, "&Testframe", "testframe");
    auto* send_button = make_button(this, "&send", "send");
    send_button->setDefault(true);
    auto* wakeup = make_button(this, "&WakeUp", "wakeup");
    auto* sleep = make_button(this, "Slee&p", "sleep");
    auto* cancel = make_button(this, "&Cancel", "cancel");

    auto* fields = new QGridLayout;
    fields->addWidget(make_label(this, "&ID-Byte(HEX):", "identifier_label", identifier_), 0, 0);
    fields->addWidget(identifier_, 0, 1);
    fields->addWidget(make_label(this, "&Length", "length_label", length_), 1, 0);
    fields->addWidget(length_, 1, 1);
    fields->addWidget(send_twice_, 2, 0, 1, 2);
    fields->setRowStretch(3, 1);
    auto* top = new QHBoxLayout;
    top->addLayout(fields);
    top->addWidget(format_box);
    top->addWidget(checksum_box);

    auto* data_row = new QHBoxLayout;
    data_row->addWidget(make_label(this, "Master-&Data:", "master_data_label", master_data_));
    data_row->addWidget(master_data_, 1);

    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {testframe, send_button, wakeup, sleep})
        buttons->addWidget(b);
    buttons->addStretch(1);
    buttons->addWidget(cancel);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(port_);
    layout->addLayout(top);
    layout->addLayout(data_row);
    layout->addWidget(parse_note_);
    layout->addWidget(hint);
    layout->addWidget(send_status_);
    layout->addLayout(buttons);
    setMinimumWidth(520);

    second_copy_.setSingleShot(true);
    second_copy_.setInterval(second_copy_ms);
    // The copy goes to the port the first went to, whatever is chosen meanwhile.
    connect(&second_copy_, &QTimer::timeout, this, [this] {
        show_outcome(sender_.send_second_copy(host_.transceiver_on(second_copy_port_)));
    });

    connect(master_data_, &QLineEdit::textChanged, this, &LinBusTest::parse_master_data);
    connect(format_, &QButtonGroup::idClicked, this, &LinBusTest::parse_master_data);
    connect(send_button, &QPushButton::clicked, this, &LinBusTest::send);
    connect(testframe, &QPushButton::clicked, this, [this] {
        show_outcome(sender_.send_testframe(port_->transceiver(), checksum_model()));
    });
    connect(wakeup, &QPushButton::clicked, this,
            [this] { show_outcome(sender_.send_wakeup(port_->transceiver())); });
    connect(sleep, &QPushButton::clicked, this,
            [this] { show_outcome(sender_.send_sleep(port_->transceiver())); });
    connect(cancel, &QPushButton::clicked, this, &LinBusTest::reject);
}

tarvek::ChecksumModel LinBusTest::checksum_model() const {
    return checksum_->checkedId() == 1 ? tarvek::ChecksumModel::enhanced
                                       : tarvek::ChecksumModel::classic;
}

void LinBusTest::parse_master_data() {
    const auto format = static_cast<tarvek::DataFormat>(format_->checkedId());
    const tarvek::MasterDataRead read =
        sender_.read_master_data(master_data_->text().toStdString(), format);
    // An empty text leaves "&Length" as it stands.
    if (read.end != tarvek::MasterDataRead::End::empty)
        length_->setText(QString::number(read.length));
    parse_note_->setText(QString::fromStdString(tarvek::master_data_note(read)));
}

void LinBusTest::send() {
    const std::string identifier = identifier_->text().toStdString();
    tarvek::TestSender::Request request;
    request.identifier_text = identifier;
    request.length = length_->text().toUInt();
    request.model = checksum_model();
    request.twice = send_twice_->isChecked();
    show_outcome(sender_.send(port_->transceiver(), request));
    if (sender_.second_copy_pending()) {
        second_copy_port_ = port_->port();
        second_copy_.start();
    }
}

void LinBusTest::show_outcome(tarvek::TestSender::Outcome outcome) {
    const std::string_view text = tarvek::TestSender::outcome_text(outcome);
    send_status_->setText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}
