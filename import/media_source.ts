// One picture handed to the engine's addImages: `src` a data URL of the
// picture, `name` the file name, `page` the PDF page number (PDF pages
// only; pictures have none).
export interface MediaSource {
  src: string;
  name: string;
  page?: number;
}
