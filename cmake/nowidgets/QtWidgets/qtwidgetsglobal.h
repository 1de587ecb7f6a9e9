// Put before Qt's own headers on the include path of the layers that show
// nothing (storage/, records/): every Qt Widgets header starts by including
// this one, so a widget header reached even as <QtWidgets/...> stops the
// build here.
#error "this layer shows no widgets: Qt Widgets is out of its reach"
