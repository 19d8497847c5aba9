#pragma once

class CStream;
class CVideoPictures;

// The video decoder the intro videos play through (installed with the graphics hooks): takes the stream over and
// reads its header; null, with the stream deleted, when the stream holds no video.
CVideoPictures* OpenIntroVideoDecoder(CStream* stream);
