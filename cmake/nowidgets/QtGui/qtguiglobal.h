// Put before Qt's own headers on the include path of the layers that show
// nothing (storage/, records/): every Qt Gui header starts by including this
// one, so a Gui header reached even as <QtGui/...> stops the build here.
#error "this layer shows nothing: Qt Gui is out of its reach"
