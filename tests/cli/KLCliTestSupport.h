// Helpers of the klreport tests: running the program in-process, a scratch folder, the shop database.
#pragma once
#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

struct TKLCliResult {
    int Status = -1;
    std::string Out, Err;
};

// KLCliMain with the arguments, its outputs captured (standard error is no terminal).
TKLCliResult KLCliTestRun(const std::vector<std::string>& Args, const std::atomic<bool>* Stop = nullptr);

// A fresh folder for one test, removed with the object.
class TKLCliScratch {
public:
    TKLCliScratch();
    ~TKLCliScratch();
    std::string Path(const std::string& Name) const { return (FDir / Name).string(); }
    // Writes a file in the folder and answers its path.
    std::string Write(const std::string& Name, const std::string& Bytes) const;

private:
    std::filesystem::path FDir;
};

std::string KLCliTestReadFile(const std::string& FileName);
// The shop database made from examples/shop.sql at Path.
void KLCliTestMakeShopDataBase(const std::string& Path);
// The rows of the customers table (-1 when it cannot be read).
int KLCliTestCustomerCount(const std::string& DataBase);
